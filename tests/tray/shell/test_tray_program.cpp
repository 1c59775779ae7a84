// The tray program itself, started as a process under the offscreen platform
// with folders of its own: the guard against a second copy.
#include "tests/tray/qt_print.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class TrayProgram : public ::testing::Test {
protected:
    void SetUp() override {
        for (QTemporaryDir* d : {&work, &home, &runtime, &config, &noPrograms})
            ASSERT_TRUE(d->isValid());
        QFile options(work.filePath("options.cfg"));
        ASSERT_TRUE(options.open(QIODevice::WriteOnly));
        options.write("TRAY_WS_PORT=0\nSERVICE_URL=https://training.example.org\n");
        // Qt's offscreen plugin never frees its screen objects.
        QFile suppressions(home.filePath("lsan.supp"));
        ASSERT_TRUE(suppressions.open(QIODevice::WriteOnly));
        suppressions.write("leak:libqoffscreen.so\n");
    }
    void TearDown() override {
        for (auto& tray : trays)
            if (tray->state() != QProcess::NotRunning) {
                tray->kill();
                tray->waitForFinished(10000);
            }
    }

    QProcess& start(const QString& runtimeFolder = QString()) {
        auto tray = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtimeFolder.isEmpty() ? runtime.path() : runtimeFolder);
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("PATH", noPrograms.path());  // nothing to open a browser with
        env.insert("LSAN_OPTIONS", "suppressions=" + home.filePath("lsan.supp"));
        tray->setProcessEnvironment(env);
        tray->setProcessChannelMode(QProcess::SeparateChannels);
        tray->start(TRAY_PROGRAM_PATH, {work.path()});
        trays.push_back(std::move(tray));
        return *trays.back();
    }
    // Waits for the line that says the launch bridge listens; the guard is
    // taken before that.
    static bool waitUntilListening(QProcess& tray, QByteArray* output) {
        QDeadlineTimer deadline(60000);
        while (!output->contains("Echoserver listening on port")) {
            if (tray.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            tray.waitForReadyRead(100);
            *output += tray.readAllStandardError();
        }
        return true;
    }

    QTemporaryDir work, home, runtime, config, noPrograms;
    std::vector<std::unique_ptr<QProcess>> trays;
};

TEST_F(TrayProgram, ASecondCopyEndsAtOnceAndLeavesTheFirstRunning) {
    QProcess& first = start();
    QByteArray firstOutput;
    ASSERT_TRUE(waitUntilListening(first, &firstOutput)) << firstOutput.toStdString();

    QProcess& second = start();
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray output = second.readAllStandardError();
    EXPECT_FALSE(output.contains("Echoserver listening"));
    // It asked for the service's site instead; the offscreen platform can
    // only say so, having no browser to open.
    EXPECT_TRUE(output.contains("openUrl() for 'https://training.example.org/'"))
        << output.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(TrayProgram, StartsAgainAfterTheFirstCopyWasKilled) {
    QProcess& first = start();
    QByteArray output;
    ASSERT_TRUE(waitUntilListening(first, &output)) << output.toStdString();
    first.kill();  // SIGKILL: no chance to release the lock
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);

    QProcess& next = start();
    QByteArray nextOutput;
    EXPECT_TRUE(waitUntilListening(next, &nextOutput)) << nextOutput.toStdString();
}

TEST_F(TrayProgram, ARuntimeFolderThatIsALinkIsNotFollowedAndBlocksNothing) {
    // The link points at a private folder of ours, so only the link itself
    // tells it apart; the guard moves to the home folder and still holds.
    const QString link = home.filePath("runtime-link");
    ASSERT_TRUE(QFile::link(runtime.path(), link));
    QProcess& first = start(link);
    QByteArray output;
    ASSERT_TRUE(waitUntilListening(first, &output)) << output.toStdString();
    EXPECT_TRUE(QFileInfo(home.filePath(".orvel-locks/OrvelZethTray.lock")).isFile());
    EXPECT_TRUE(QDir(runtime.path()).isEmpty());

    QProcess& second = start(link);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(second.readAllStandardError().contains("Echoserver listening"));
    EXPECT_EQ(first.state(), QProcess::Running);
}

}  // namespace
