#include "platform/process_start.h"

#include "platform/fd_write.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

// Between fork and exec a child of a threaded program may only make plain
// system calls: a lock (the allocator's, say) that another thread held at the
// fork stays locked in the child for ever. Everything is therefore prepared
// before the fork, and the child only reports through this pipe: its pid
// first, then errno if something failed before or in exec.
struct StartPipe {
    int fds[2] = {-1, -1};
    ~StartPipe() {
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
    }
    void closeWriteEnd() {
        close(fds[1]);
        fds[1] = -1;
    }
};

// Bytes read until `size` or the end of the pipe.
size_t readAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

[[noreturn]] void execChild(int reportFd, const char* program, char* const* argv,
                            const char* folder) {
    const pid_t self = getpid();
    writeAllToFd(reportFd, &self, sizeof self);
    // The tray's own signal settings are not the client's.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // No handle of the tray reaches the client.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (chdir(folder) == 0)
        execv(program, argv);
    const int error = errno;
    writeAllToFd(reportFd, &error, sizeof error);
    _exit(127);
}

}  // namespace

bool startProgram(const QString& program, const QStringList& arguments,
                  const QString& workingFolder, qint64* pid, QString* error) {
    const QFileInfo info(program);
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A relative name would be looked up through PATH; the caller must say
    // exactly which file it means.
    if (!info.isAbsolute())
        return fail(QStringLiteral("not an absolute path: %1").arg(program));
    if (!info.isFile() || !info.isExecutable())
        return fail(QStringLiteral("no executable file: %1").arg(program));

    const QByteArray path = QFile::encodeName(program);
    const QByteArray folder =
        QFile::encodeName(workingFolder.isEmpty() ? QStringLiteral(".") : workingFolder);
    std::vector<QByteArray> encoded{path};
    for (const QString& argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& value : encoded)
        argv.push_back(value.data());
    argv.push_back(nullptr);

    StartPipe report;
    if (pipe2(report.fds, O_CLOEXEC) != 0)
        return fail(QStringLiteral("cannot start %1: %2").arg(program, qt_error_string(errno)));
    // Started through an intermediate child that ends at once, so the program
    // runs on its own (in a session of its own, as a detached start does) and
    // never stays behind as a zombie of the tray.
    const pid_t middle = fork();
    if (middle == 0) {
        setsid();
        const pid_t child = fork();
        if (child == 0)
            execChild(report.fds[1], path.constData(), argv.data(), folder.constData());
        _exit(child > 0 ? 0 : 1);
    }
    const int forkError = errno;
    report.closeWriteEnd();
    if (middle < 0)
        return fail(QStringLiteral("cannot start %1: %2").arg(program, qt_error_string(forkError)));
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {}

    pid_t child = 0;
    if (readAll(report.fds[0], &child, sizeof child) != sizeof child)
        return fail(QStringLiteral("cannot start %1").arg(program));
    int childError = 0;
    if (readAll(report.fds[0], &childError, sizeof childError) == sizeof childError)
        return fail(QStringLiteral("cannot start %1 in %2: %3")
                        .arg(program, workingFolder, qt_error_string(childError)));
    if (pid)
        *pid = child;
    return true;
}

}  // namespace platform
