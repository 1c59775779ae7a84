#include "platform/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace platform {

namespace {

QString defaultLockFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    return QDir::tempPath() + QStringLiteral("/orvel-") + QString::number(getuid());
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(const QString& name, const QString& folder)
    : path_((folder.isEmpty() ? defaultLockFolder() : folder) + '/' + name +
            QStringLiteral(".lock")),
      lock_(path_) {
    // No age limit: the lock is stale only when its owner no longer runs.
    lock_.setStaleLockTime(0);
}

bool SingleInstanceLock::tryLock() {
    if (lock_.isLocked())
        return true;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    return lock_.tryLock(0);
}

}  // namespace platform
