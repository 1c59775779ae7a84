#include "platform/process_end.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The executable of a process as the kernel tells it; a program replaced on
// disk since it started reads "<path> (deleted)".
QByteArray executableOf(pid_t pid) {
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    char target[4096];
    const ssize_t n = readlink(link.constData(), target, sizeof target - 1);
    if (n <= 0)
        return QByteArray();
    QByteArray path(target, static_cast<int>(n));
    if (path.endsWith(" (deleted)"))
        path.chop(10);
    return path;
}

// A process that has ended but was not yet reaped by its parent counts as gone.
bool isZombie(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

bool ownedByUser(pid_t pid) {
    struct stat info {};
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    return ::stat(folder.constData(), &info) == 0 && info.st_uid == getuid();
}

// Whether `pid` is a live process of this user running `executable`.
bool runs(pid_t pid, const QByteArray& executable) {
    return pid > 0 && pid != getpid() && ownedByUser(pid) && executableOf(pid) == executable &&
           !isZombie(pid);
}

QByteArray canonical(const QString& program) {
    const QString path = QFileInfo(program).canonicalFilePath();
    return QFile::encodeName(path.isEmpty() ? QFileInfo(program).absoluteFilePath() : path);
}

// TERM to all, then KILL to those still running the program after the grace.
bool endAll(const std::vector<pid_t>& pids, const QByteArray& executable, int graceMs) {
    std::vector<pid_t> asked;
    for (pid_t pid : pids)
        if (runs(pid, executable) && kill(pid, SIGTERM) == 0)
            asked.push_back(pid);
    QDeadlineTimer grace(graceMs);
    auto anyRunning = [&] {
        for (pid_t pid : asked)
            if (runs(pid, executable))
                return true;
        return false;
    };
    while (anyRunning() && !grace.hasExpired())
        QThread::msleep(20);
    bool allGone = true;
    for (pid_t pid : asked) {
        // Checked again just before: the number may belong to another
        // process by now.
        if (runs(pid, executable))
            kill(pid, SIGKILL);
    }
    QDeadlineTimer reaped(graceMs);
    while (anyRunning() && !reaped.hasExpired())
        QThread::msleep(20);
    for (pid_t pid : pids)
        if (runs(pid, executable))
            allGone = false;
    return allGone;
}

}  // namespace

bool processRuns(qint64 pid, const QString& program) {
    return runs(static_cast<pid_t>(pid), canonical(program));
}

bool endProcess(qint64 pid, const QString& program, int graceMs) {
    if (pid <= 0)
        return true;
    return endAll({static_cast<pid_t>(pid)}, canonical(program), graceMs);
}

int endProgramProcesses(const QString& program, int graceMs) {
    const QByteArray executable = canonical(program);
    std::vector<pid_t> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = static_cast<pid_t>(entry.toInt(&number));
        if (number && runs(pid, executable))
            pids.push_back(pid);
    }
    endAll(pids, executable, graceMs);
    return static_cast<int>(pids.size());
}

}  // namespace platform
