#pragma once

#include <QByteArrayList>
#include <QString>

namespace platform {

// The names of the entries of `folder` as the file system holds them, "."
// and ".." left out. Names that are no text in the local code page (a file
// copied from a system with another one) are listed too; Qt's own listing
// leaves them out. False when the folder cannot be listed.
bool listFolder(const QString& folder, QByteArrayList* names);

}  // namespace platform
