#pragma once

#include <QDateTime>
#include <QString>

namespace platform {

// Environment variable that moves the per-user folder (tests, portable use).
inline const char* const kUserFolderVariable = "ORVEL_USER_DIR";

// The per-user folder that holds the client's run logs: $ORVEL_USER_DIR when
// set and not empty, otherwise "Orvel.Zeth" under the user's home folder.
// Returned as an absolute path without a trailing separator.
QString userFolder();

// The login name of the user running this process; "user" when the system
// cannot tell.
QString loginName();

// Name of a run's log folder: "logs", the date as yyyy_MM_dd, "_", the time
// as hh_mm (logs2018_12_19_10_30). Runs within one minute share a folder.
QString runLogFolderName(const QDateTime& when);

// Makes (or reuses) the run's log folder under `base` and returns its
// absolute path ending in a separator; the empty text when it cannot be made.
// There is no installer here to lay out the per-user folder, so a missing
// `base` is made too.
QString createRunLogFolder(const QString& base, const QDateTime& when);

}  // namespace platform
