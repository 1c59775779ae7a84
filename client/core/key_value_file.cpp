/*
 * Reads the file into lines once and answers look-ups by scanning those lines from the top. The
 * ways of asking for a value share one search; the char version goes through the byte-array
 * version and then copies into the caller's buffer.
 */
#include "client/core/key_value_file.h"

#include "client/core/field_text.h"

#include <QFile>

#include <algorithm>
#include <cstring>

KeyValueFile::KeyValueFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Set before the content is looked at, so an empty file counts as loaded with no lines.
    loaded_ = true;
    const QByteArray content = file.readAll();
    file.close();
    if (content.isEmpty())
        return;
    QList<QByteArray> pieces = content.split('\n');
    if (content.endsWith('\n'))
        pieces.removeLast();  // the break after the last line ends no new line
    for (QByteArray& line : pieces) {
        // Files written on Windows end their lines with CR LF.
        if (line.endsWith('\r'))
            line.chop(1);
        lines_.append(line);
    }
}

const QByteArray* KeyValueFile::find(const QByteArray& key) const {
    for (const QByteArray& line : lines_) {
        // "CAMERA2=..." must not answer for CAMERA, nor "CAMERA =..." at all.
        if (line.startsWith(key) && line.indexOf('=') == key.size())
            return &line;
    }
    return nullptr;
}

bool KeyValueFile::value(const QByteArray& key, QByteArray* out, int room) const {
    const QByteArray* line = find(key);
    if (!line) {
        if (out)
            out->clear();
        return false;
    }
    if (out)
        *out = fitToRoom(line->mid(key.size() + 1), room, key.constData());
    return true;
}

bool KeyValueFile::value(const char* key, char* out, std::size_t room) const {
    QByteArray found;
    // A room of 0 or beyond int means no limit in this call; the copy below keeps to the real
    // room.
    const bool ok = value(QByteArray(key), &found, room > 0x7fffffff ? 0 : int(room));
    // With room 0 there is no byte for the terminating zero and room - 1 would wrap round, so
    // nothing is written.
    if (out && room > 0) {
        const std::size_t length = std::min<std::size_t>(std::size_t(found.size()), room - 1);
        std::memcpy(out, found.constData(), length);
        out[length] = '\0';
    }
    return ok;
}

QByteArray KeyValueFile::text(const QByteArray& key, int room) const {
    QByteArray found;
    value(key, &found, room);
    return found;
}
