#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace platform {

// Per-user guard against a second copy of a program: a lock file that the
// running copy holds. The lock of a copy that died (even by a crash or a
// kill) is recognised as stale and taken over.
class SingleInstanceLock {
public:
    // The lock file is <name>.lock in `folder`; by default in
    // privateLockFolder().
    explicit SingleInstanceLock(const QString& name, const QString& folder = QString());

    // True when this object holds the lock now (taken here or before). When
    // no private folder can be had, there is nothing another user could not
    // take first: the program runs without the guard (said on standard
    // error) and this is true.
    bool tryLock();
    // Empty when there is no private folder.
    QString filePath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool unguarded_ = false;
};

// A folder for per-user locks that no other user can create or write: the
// runtime folder ($XDG_RUNTIME_DIR) when it is a folder of this user with
// mode 0700, else ".orvel-locks" in the home folder, made with mode 0700 (a
// folder of this user there with a wider mode is narrowed). A symbolic link
// in either place is never followed. Empty when neither will do; `why` then
// says why.
QString privateLockFolder(QString* why = nullptr);

}  // namespace platform
