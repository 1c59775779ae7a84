#pragma once

#include <QByteArrayList>
#include <QString>

namespace platform {

// The names of the entries of `folder` as the file system holds them, "."
// and ".." left out. Names that are no text in the local code page (a file
// copied from a system with another one) are listed too; Qt's own listing
// leaves them out. False when the folder cannot be listed; `missing` then
// tells whether it is not there at all, `reason` says why in the system's
// words.
bool listFolder(const QString& folder, QByteArrayList* names, bool* missing = nullptr,
                QString* reason = nullptr);

}  // namespace platform
