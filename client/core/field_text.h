#pragma once

#include <QByteArray>

// Helpers for the client's fixed-room text fields and the C-style number
// readings that settings, texts and service answers rely on.

// `text` cut to room - 1 bytes (room counts a terminating zero, as the fields
// of the settings record do). A cut is logged with `what` naming the field.
// room <= 0 means no limit.
QByteArray fitToRoom(const QByteArray& text, int room, const char* what);

// The usual leading-digits reading of a decimal integer: leading blanks, an
// optional sign, then digits; anything else ends the number. No digits give
// 0; values beyond int are held at its limits.
int leadingInt(const QByteArray& text);

// Number of decimal digits at the start of `text`.
int leadingDigitCount(const QByteArray& text);

// The leading decimal fraction of `text` ("12.5abc" gives 12.5); 0.0 when
// there is none.
double leadingDouble(const QByteArray& text);
