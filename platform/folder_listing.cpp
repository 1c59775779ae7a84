#include "platform/folder_listing.h"

#include <QFile>

#include <cerrno>

#include <dirent.h>

namespace platform {

bool listFolder(const QString& folder, QByteArrayList* names, bool* missing, QString* reason) {
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        const int error = errno;
        if (missing)
            *missing = error == ENOENT;
        if (reason)
            *reason = qt_error_string(error);
        return false;
    }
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
