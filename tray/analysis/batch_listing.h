#pragma once

#include <QByteArrayList>
#include <QList>
#include <QString>

// The videos of a batch folder, by exercise. Names are as the file system
// holds them (8-bit), whether or not they are text in the local code page.
struct TaskVideoListing {
    bool listed = false;
    // When not listed: whether the folder is not there, and why it could not
    // be read otherwise.
    bool missing = false;
    QString reason;
    // Exercise 6 first and exercise 1 last, each in ascending byte order.
    QByteArrayList names;
    // Names without "FLS-", once each, in ascending byte order.
    QByteArrayList failed;
};

// The entries of `folder` whose character right after the first "FLS-" is a
// digit 1 to 6; names with "FLS-" and anything else are neither kept nor
// failed.
TaskVideoListing collectTaskVideos(const QString& folder);

// Deals `names` (as listed) to `workers` lists of paths in `folder`: each takes
// its share from the end of the list, the last worker also the rest; lists
// that stay empty are dropped.
QList<QByteArrayList> splitFilesForThreads(const QString& folder, const QByteArrayList& names,
                                           int workers);
