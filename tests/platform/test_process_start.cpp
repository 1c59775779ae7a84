#include "platform/process_start.h"

#include "stub_client/recorded_run.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(StartProgram, HandsEveryArgumentOverUnchangedWithoutAShell) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QStringList arguments{"Empty Task", R"(say "hi")", "$HOME", "", "; touch pwned", "a\\b", "ünï"};
    qint64 pid = 0;
    QString error;
    ASSERT_TRUE(platform::startProgram(STUB_CLIENT_PATH, arguments, work.path(), &pid, &error))
        << error.toStdString();
    EXPECT_GT(pid, 0);
    const auto runs = waitForRecordedRuns(work.path(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, arguments);
    EXPECT_EQ(runs[0].workingFolder, QDir(work.path()).canonicalPath());
    EXPECT_FALSE(QFile::exists(work.filePath("pwned")));
}

// The tray starts the client from a thread of its own while its GUI thread
// goes on allocating. The new process must not depend on locks that another
// thread may have held at the moment it was split off: every start comes up.
TEST(StartProgram, EveryStartComesUpWhileOtherThreadsAllocate) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    std::atomic<bool> stop{false};
    std::vector<std::thread> churn;
    for (int i = 0; i < 3; ++i)
        churn.emplace_back([&stop] {
            while (!stop) {
                std::vector<std::unique_ptr<char[]>> blocks;
                for (size_t size = 16; size <= 8192; size *= 2)
                    blocks.emplace_back(new char[size]);
            }
        });
    constexpr int kStarts = 60;
    // The starts run detached, so that a start that never returns shows up as
    // a missing run below instead of blocking the test.
    const QString folder = work.path();
    auto failures = std::make_shared<std::atomic<int>>(0);
    std::thread([folder, failures] {
        for (int i = 0; i < kStarts; ++i)
            if (!platform::startProgram(STUB_CLIENT_PATH, {QString::number(i)}, folder))
                ++*failures;
    }).detach();
    const auto runs = waitForRecordedRuns(folder, kStarts);
    stop = true;
    for (std::thread& t : churn)
        t.join();
    EXPECT_EQ(*failures, 0);
    EXPECT_EQ(runs.size(), size_t(kStarts));
}

TEST(StartProgram, RefusesWhatIsNotAnAbsoluteExecutable) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QFile plain(work.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString& program : {QStringLiteral("OrvelZethClient"), QStringLiteral("sh"),
                                   work.filePath("missing"), work.filePath("plain"), work.path()}) {
        QString error;
        EXPECT_FALSE(platform::startProgram(program, {}, work.path(), nullptr, &error)) << program.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // The client must run in the shared working folder or not at all.
    QString error;
    EXPECT_FALSE(platform::startProgram(STUB_CLIENT_PATH, {}, work.filePath("missing"), nullptr, &error));
    EXPECT_TRUE(error.contains("missing")) << error.toStdString();
    EXPECT_TRUE(readRecordedRuns(work.path()).empty());
}

}  // namespace
