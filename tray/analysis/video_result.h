#pragma once

#include <QByteArray>

// Room of a batch worker's result text, terminator included.
constexpr int kResultTextSize = 2000;

// A batch worker's result for one video: its text (8-bit, as the workbook
// export reads it) and the exercise number read from its path (0: none).
struct VideoResult {
    QByteArray text;
    int task = 0;
    // Cut short by a stop request: the text holds what was found so far, and
    // the video does not count as done.
    bool stopped = false;
};

// Appends as much of `part` as fits, so that `text` never holds more than
// `size` - 1 bytes; a cut never splits a UTF-8 sequence.
void appendBounded(QByteArray& text, const QByteArray& part, int size = kResultTextSize);

// `text` cut to at most `maxBytes` bytes, at a UTF-8 sequence boundary.
QByteArray cutUtf8(const QByteArray& text, int maxBytes);
