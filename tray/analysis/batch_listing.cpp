/*
 * Turns a batch folder into work lists in two steps. The folder's entries are grouped by the digit
 * after their first "FLS-", then the chosen names are made into full paths and dealt out to the
 * workers. Dealing starts at the end of the names, where exercise 1 sits, so the order built in
 * the first step decides what the workers get first.
 */
#include "tray/analysis/batch_listing.h"

#include "platform/folder_listing.h"

#include <QFile>

#include <algorithm>

TaskVideoListing collectTaskVideos(const QString& folder) {
    TaskVideoListing listing;
    QByteArrayList entries;
    if (!platform::listFolder(folder, &entries, &listing.missing, &listing.reason))
        return listing;
    listing.listed = true;
    QByteArrayList byExercise[6];
    for (const QByteArray& name : qAsConst(entries)) {
        const int at = name.indexOf("FLS-");
        if (at < 0) {
            listing.failed << name;
            continue;
        }
        // A name that ends right after "FLS-" gives '\0', which no group takes. Only one digit
        // counts here: "FLS-12.avi" goes to group 1.
        const char digit = at + 4 < name.size() ? name[at + 4] : '\0';
        if (digit >= '1' && digit <= '6')
            byExercise[digit - '1'] << name;
    }
    // QByteArray compares bytes as unsigned characters.
    for (int g = 5; g >= 0; --g) {
        std::sort(byExercise[g].begin(), byExercise[g].end());
        listing.names << byExercise[g];
    }
    std::sort(listing.failed.begin(), listing.failed.end());
    listing.failed.erase(std::unique(listing.failed.begin(), listing.failed.end()),
                         listing.failed.end());
    return listing;
}

QList<QByteArrayList> splitFilesForThreads(const QString& folder, const QByteArrayList& names,
                                           int workers) {
    QList<QByteArrayList> lists;
    if (workers < 1)
        return lists;
    const QByteArray prefix = QFile::encodeName(folder.endsWith('/') ? folder : folder + '/');
    const int share = static_cast<int>(names.size()) / workers;
    int next = static_cast<int>(names.size()) - 1;
    for (int k = 1; k <= workers; ++k) {
        QByteArrayList list;
        // Seven names for three workers give a share of 2: indices 6 and 5, then 4 and 3, then 2,
        // 1 and 0 for the last. With fewer names than workers the share is 0 and the last worker
        // takes them all.
        const int take = k == workers ? next + 1 : share;
        for (int i = 0; i < take; ++i)
            list << prefix + names[next--];
        if (!list.isEmpty())
            lists << list;
    }
    return lists;
}
