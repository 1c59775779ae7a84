#pragma once

#include <QLockFile>
#include <QString>

namespace platform {

// Per-user guard against a second copy of a program: a lock file that the
// running copy holds. The lock of a copy that died (even by a crash or a
// kill) is recognised as stale and taken over.
class SingleInstanceLock {
public:
    // The lock file is <name>.lock in `folder`; by default the user's runtime
    // folder ($XDG_RUNTIME_DIR), else the temporary folder with the user id.
    explicit SingleInstanceLock(const QString& name, const QString& folder = QString());

    // True when this object holds the lock now (taken here or before).
    bool tryLock();
    QString filePath() const { return path_; }

private:
    QString path_;
    QLockFile lock_;
};

}  // namespace platform
