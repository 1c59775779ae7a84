#pragma once

#include <QDate>
#include <QString>

namespace platform {

// Date read back from a client log folder name such as logs2018_12_19_10_30:
// characters 5-8 are the year, 10-11 the month, 13-14 the day (counting from
// 1). A field without leading digits, or beyond the end of the name, is 0.
struct LogFolderDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

LogFolderDate logFolderDate(const QString& name);

// A month counts as 30 days; a folder 29 days or more before today is old.
// A folder whose year lies more than one year back is old whatever its month.
bool isOldLogFolder(const LogFolderDate& folder, const QDate& today);

// Removes `path` with everything below it without ever following a symbolic
// link: a link is removed itself. Files are made owner-writable first.
// Returns true when `path` is gone afterwards.
bool removeTreeNoFollow(const QString& path);

// Deletes the old entries of `baseFolder` whose names contain "logs": folders
// with everything in them, symbolic links as links. Plain files stay. Returns
// how many entries were removed; a missing folder removes nothing.
int cleanUpLogFolders(const QString& baseFolder, const QDate& today);

}  // namespace platform
