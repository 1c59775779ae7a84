#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Opens the folder itself, never what a link points to, and checks that it
// belongs to this user and that nobody else may enter it. `narrow` lets a
// wider mode of a folder of this user be cut down to 0700.
bool isPrivateFolder(const QString& path, bool narrow, QString* why) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *why = path + QStringLiteral(": ") +
               (errno == ELOOP || errno == ENOTDIR ? QStringLiteral("not a folder (a link?)")
                                                   : QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && info.st_uid != ::geteuid()) {
        *why = path + QStringLiteral(": belongs to another user");
        ok = false;
    }
    if (ok && (info.st_mode & 077) != 0) {
        ok = narrow && ::fchmod(fd, 0700) == 0;
        if (!ok)
            *why = path + QStringLiteral(": others may enter it (mode %1)")
                              .arg(info.st_mode & 0777, 3, 8, QLatin1Char('0'));
    }
    ::close(fd);
    return ok;
}

}  // namespace

QString privateLockFolder(QString* why) {
    QString reasons;
    QString reason;
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty()) {
        if (isPrivateFolder(runtime, false, &reason))
            return runtime;
        reasons = reason;
    }
    const QString home = QDir::homePath() + QStringLiteral("/.orvel-locks");
    // mkdir makes the folder itself or finds what is there; the check decides.
    ::mkdir(QFile::encodeName(home).constData(), 0700);
    if (isPrivateFolder(home, true, &reason))
        return home;
    reasons += (reasons.isEmpty() ? QString() : QStringLiteral("; ")) + reason;
    if (why)
        *why = reasons;
    return QString();
}

SingleInstanceLock::SingleInstanceLock(const QString& name, const QString& folder) {
    QString why;
    const QString base = folder.isEmpty() ? privateLockFolder(&why) : folder;
    if (base.isEmpty()) {
        unguarded_ = true;
        std::fprintf(stderr,
                     "No private folder for the lock against a second copy (%s); "
                     "running without it\n",
                     qPrintable(why));
        return;
    }
    path_ = base + '/' + name + QStringLiteral(".lock");
    lock_ = std::make_unique<QLockFile>(path_);
    // No age limit: the lock is stale only when its owner no longer runs.
    lock_->setStaleLockTime(0);
}

bool SingleInstanceLock::tryLock() {
    if (unguarded_)
        return true;
    if (lock_->isLocked())
        return true;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // The lock file is never a link (reading one would follow it); one in its
    // place is no lock and goes.
    struct stat info {};
    if (::lstat(QFile::encodeName(path_).constData(), &info) == 0 && S_ISLNK(info.st_mode))
        ::unlink(QFile::encodeName(path_).constData());
    return lock_->tryLock(0);
}

}  // namespace platform
