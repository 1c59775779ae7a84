#include "tray/analysis/video_result.h"

QByteArray cutUtf8(const QByteArray& text, int maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    int end = qMax(maxBytes, 0);
    // Back off continuation bytes (10xxxxxx) to the start of their sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.left(end);
}

void appendBounded(QByteArray& text, const QByteArray& part, int size) {
    const int room = size - 1 - text.size();
    if (room > 0)
        text += cutUtf8(part, room);
}
