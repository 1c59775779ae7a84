#include "platform/log_cleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

// Value of the leading digits of name[first, first + width), 1-based first.
int leadingNumber(const QString& name, int first, int width) {
    int value = 0;
    for (int i = first - 1; i < first - 1 + width && i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

bool makeOwnerWritable(const QString& path, bool folder) {
    QFile::Permissions wanted = QFile::ReadOwner | QFile::WriteOwner;
    if (folder)
        wanted |= QFile::ExeOwner;
    return QFile::setPermissions(path, QFile::permissions(path) | wanted);
}

}  // namespace

LogFolderDate logFolderDate(const QString& name) {
    LogFolderDate date;
    date.year = leadingNumber(name, 5, 4);
    date.month = leadingNumber(name, 10, 2);
    date.day = leadingNumber(name, 13, 2);
    return date;
}

bool isOldLogFolder(const LogFolderDate& folder, const QDate& today) {
    const int dayDiff = today.day() - folder.day;
    if (folder.year == today.year()) {
        if (folder.month == today.month())
            return dayDiff >= 29;
        // A folder month after today's (negative difference) goes to the day test.
        return today.month() - folder.month > 1 || dayDiff + 30 >= 29;
    }
    // Counting only months here would keep logs2019_12_31 on 2025-01-01.
    if (today.year() - folder.year > 1)
        return true;
    return today.month() + 12 - folder.month > 1 || dayDiff + 30 >= 29;
}

bool removeTreeNoFollow(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir()) {
        if (!info.isSymLink())
            makeOwnerWritable(path, false);
        return QFile::remove(path) || !QFileInfo::exists(path);
    }
    makeOwnerWritable(path, true);
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries)
        removeTreeNoFollow(entry.filePath());
    return QDir().rmdir(path);
}

int cleanUpLogFolders(const QString& baseFolder, const QDate& today) {
    // An empty name would mean the current folder.
    const QDir base(baseFolder);
    if (baseFolder.isEmpty() || !base.exists())
        return 0;
    int removed = 0;
    const QFileInfoList entries =
        base.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (!name.contains(QLatin1String("logs")))
            continue;
        // Only folders and links are candidates: a plain file named like a
        // log folder stays, as removing it as a folder would fail.
        if (!entry.isSymLink() && !entry.isDir())
            continue;
        if (!isOldLogFolder(logFolderDate(name), today))
            continue;
        if (removeTreeNoFollow(entry.filePath()))
            ++removed;
    }
    return removed;
}

}  // namespace platform
