#include "platform/process_start.h"

#include "stub_client/recorded_run.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(StartProgram, HandsEveryArgumentOverUnchangedWithoutAShell) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QStringList arguments{"Empty Task",    R"(say "hi")", "$HOME", "",
                                "; touch pwned", "a\\b",        "ünï"};
    qint64 pid = 0;
    QString error;
    ASSERT_TRUE(platform::startProgram(STUB_CLIENT_PATH, arguments, work.path(), &pid, &error))
        << error.toStdString();
    EXPECT_GT(pid, 0);
    const auto runs = waitForRecordedRuns(work.path(), 1);
    // The pid told is the started program's own (the stub names its record after it).
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("stub_run_%1.txt").arg(pid))));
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

TEST(StartProgram, HandsNoOpenHandleToTheProgram) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString sleeper = QStandardPaths::findExecutable("sleep");
    ASSERT_FALSE(sleeper.isEmpty());
    // A descriptor that would survive exec unless the start closes it.
    const int inheritable = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inheritable, 3);
    qint64 pid = 0;
    ASSERT_TRUE(platform::startProgram(sleeper, {"60"}, work.path(), &pid));
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    // Looked at once the program runs in place of the starting copy.
    const QString target = QFileInfo(sleeper).canonicalFilePath();
    QDeadlineTimer deadline(20000);
    while (QFileInfo(proc + "/exe").symLinkTarget() != target && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_EQ(QFileInfo(proc + "/exe").symLinkTarget(), target);
    EXPECT_FALSE(QFileInfo::exists(proc + QStringLiteral("/fd/%1").arg(inheritable)));
    EXPECT_TRUE(QFileInfo::exists(proc + "/fd/0"));
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ::close(inheritable);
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
        EXPECT_FALSE(platform::startProgram(program, {}, work.path(), nullptr, &error))
            << program.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // The client must run in the shared working folder or not at all.
    QString error;
    EXPECT_FALSE(
        platform::startProgram(STUB_CLIENT_PATH, {}, work.filePath("missing"), nullptr, &error));
    EXPECT_TRUE(error.contains("missing")) << error.toStdString();
    EXPECT_TRUE(readRecordedRuns(work.path()).empty());
}

}  // namespace
