/*
 * Finds where a run's log folder goes and who is running the program. The environment and the user
 * database are read again on each call, and only createRunLogFolder writes to the disk.
 */
#include "platform/user_paths.h"

#include <QDir>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {

QString userFolder() {
    const QString moved = QString::fromLocal8Bit(qgetenv(kUserFolderVariable));
    // A relative value is taken from the current directory, so a later change of directory would
    // move the folder.
    if (!moved.isEmpty())
        return QDir::cleanPath(QDir(moved).absolutePath());
    return QDir::cleanPath(QDir::home().absoluteFilePath(QStringLiteral("Orvel.Zeth")));
}

QString loginName() {
    // getpwuid_r with a buffer of our own: getpwuid's static record is not
    // safe beside other threads.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd record{};
    passwd* found = nullptr;
    // For an unknown user id getpwuid_r returns 0 and leaves found null, so both are tested. The
    // name lies inside buffer and is copied out before buffer goes.
    if (getpwuid_r(geteuid(), &record, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    const QString fromEnvironment = QString::fromLocal8Bit(qgetenv("USER"));
    return fromEnvironment.isEmpty() ? QStringLiteral("user") : fromEnvironment;
}

QString runLogFolderName(const QDateTime& when) {
    return QStringLiteral("logs") + when.toString(QStringLiteral("yyyy_MM_dd")) + QLatin1Char('_') +
           when.toString(QStringLiteral("hh_mm"));
}

QString createRunLogFolder(const QString& base, const QDateTime& when) {
    const QString path = QDir(base).absoluteFilePath(runLogFolderName(when));
    if (!QDir().mkpath(path))
        return QString();
    return QDir::cleanPath(path) + QLatin1Char('/');
}

}  // namespace platform
