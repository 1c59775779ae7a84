#include "tray/batch_listing.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

bool byteOrder(const QString& a, const QString& b) {
    return QFile::encodeName(a) < QFile::encodeName(b);
}

}  // namespace

TaskVideoListing collectTaskVideos(const QString& folder) {
    TaskVideoListing listing;
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return listing;
    listing.listed = true;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList byExercise[6];
    for (const QString& name : entries) {
        const QByteArray bytes = QFile::encodeName(name);
        const int at = bytes.indexOf("FLS-");
        if (at < 0) {
            listing.failed << name;
            continue;
        }
        const char digit = at + 4 < bytes.size() ? bytes[at + 4] : '\0';
        if (digit >= '1' && digit <= '6')
            byExercise[digit - '1'] << name;
    }
    for (int g = 5; g >= 0; --g) {
        std::sort(byExercise[g].begin(), byExercise[g].end(), byteOrder);
        listing.names << byExercise[g];
    }
    std::sort(listing.failed.begin(), listing.failed.end(), byteOrder);
    listing.failed.removeDuplicates();
    return listing;
}

QList<QByteArrayList> splitFilesForThreads(const QString& folder, const QStringList& names,
                                           int workers) {
    QList<QByteArrayList> lists;
    if (workers < 1)
        return lists;
    const QByteArray prefix = QFile::encodeName(folder.endsWith('/') ? folder : folder + '/');
    const int share = static_cast<int>(names.size()) / workers;
    int next = static_cast<int>(names.size()) - 1;
    for (int k = 1; k <= workers; ++k) {
        QByteArrayList list;
        const int take = k == workers ? next + 1 : share;
        for (int i = 0; i < take; ++i)
            list << prefix + QFile::encodeName(names[next--]);
        if (!list.isEmpty())
            lists << list;
    }
    return lists;
}
