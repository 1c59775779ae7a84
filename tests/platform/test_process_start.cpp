#include "platform/process_start.h"

#include "stub_client/recorded_run.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
}

}  // namespace
