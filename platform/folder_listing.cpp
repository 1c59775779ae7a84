/*
 * Lists a folder through readdir, keeping each name as raw bytes without decoding.
 */
#include "platform/folder_listing.h"

#include <QFile>

#include <dirent.h>

namespace platform {

bool listFolder(const QString& folder, QByteArrayList* names) {
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    // Cleared only after opening succeeded, so a failure leaves the list unchanged.
    names->clear();
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names->append(name);
    }
    closedir(dir);
    return true;
}

}  // namespace platform
