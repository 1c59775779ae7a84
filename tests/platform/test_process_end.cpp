// Ending programs without a shell: by process id, and by executable, only
// the current user's processes of that executable.
#include "platform/process_end.h"
#include "platform/process_start.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

bool alive(qint64 pid) { return kill(static_cast<pid_t>(pid), 0) == 0; }

// A copy of sleep(1) under a name of its own, so that ending "its" processes
// touches nothing else on the machine.
class OwnSleep : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Open to another user too (see below).
        ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ExeOwner | QFile::ReadOther |
                                                             QFile::ExeOther));
        program = folder.filePath("own_sleep");
        ASSERT_TRUE(QFile::copy("/usr/bin/sleep", program));
        ASSERT_TRUE(QFile::setPermissions(
            program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    }
    qint64 start(const QString& path) {
        qint64 pid = 0;
        QString error;
        EXPECT_TRUE(platform::startProgram(path, {"30"}, folder.path(), &pid, &error))
            << error.toStdString();
        return pid;
    }

    QTemporaryDir folder;
    QString program;
};

TEST_F(OwnSleep, EndsTheStartedProcessByItsId) {
    const qint64 pid = start(program);
    ASSERT_TRUE(platform::processRuns(pid, program));
    EXPECT_TRUE(platform::endProcess(pid, program, 2000));
    EXPECT_FALSE(platform::processRuns(pid, program));
    // Already gone, or never was: nothing to do.
    EXPECT_TRUE(platform::endProcess(pid, program, 10));
    EXPECT_TRUE(platform::endProcess(0, program, 10));
}

TEST_F(OwnSleep, AnIdRunningAnotherProgramIsLeftAlone) {
    const qint64 pid = start(program);
    // No process of that program has the id: nothing to end, nothing signalled.
    EXPECT_TRUE(platform::endProcess(pid, "/usr/bin/sleep", 10));
    EXPECT_TRUE(alive(pid));
    EXPECT_FALSE(platform::processRuns(pid, "/usr/bin/sleep"));
    EXPECT_TRUE(platform::endProcess(pid, program, 2000));
}

TEST_F(OwnSleep, ByExecutableEndsOnlyThisUsersProcessesOfThatProgram) {
    const qint64 first = start(program), second = start(program);
    const qint64 other = start("/usr/bin/sleep");

    // As root, a process of the same program under another user must stay.
    pid_t foreign = -1;
    if (getuid() == 0) {
        foreign = fork();
        if (foreign == 0) {
            if (setgid(65534) == 0 && setuid(65534) == 0)
                execl(program.toLocal8Bit().constData(), "own_sleep", "30", nullptr);
            _exit(127);
        }
        // Until the child runs the program as the other user.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() &&
               QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(foreign)) != program)
            QThread::msleep(10);
    }

    EXPECT_EQ(platform::endProgramProcesses(program, 2000), 2);
    EXPECT_FALSE(platform::processRuns(first, program));
    EXPECT_FALSE(platform::processRuns(second, program));
    EXPECT_TRUE(alive(other));
    EXPECT_TRUE(platform::endProcess(other, "/usr/bin/sleep", 2000));
    if (foreign > 0) {
        EXPECT_EQ(waitpid(foreign, nullptr, WNOHANG), 0) << "the other user's process ended";
        kill(foreign, SIGKILL);
        waitpid(foreign, nullptr, 0);
    }
}

TEST(EndProcess, AProcessThatIgnoresTermIsKilledAfterTheGrace) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString ready = folder.filePath("ready");
    const QString python = QFile::symLinkTarget("/usr/bin/python3");
    ASSERT_FALSE(python.isEmpty());
    qint64 pid = 0;
    ASSERT_TRUE(platform::startProgram(
        python,
        {"-c",
         "import signal, time\nsignal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
         "open('" +
             ready + "', 'w').close()\ntime.sleep(30)\n"},
        folder.path(), &pid));
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(ready) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(ready));

    EXPECT_TRUE(platform::endProcess(pid, python, 200));
    EXPECT_FALSE(platform::processRuns(pid, python));
}

}  // namespace
