/*
 * Cuts text to a field's size and reads numbers from the start of a text. The readers ignore what
 * follows the number and report no errors: text without a number gives 0, so a caller cannot tell
 * it from a written 0.
 */
#include "client/core/field_text.h"

#include <QtGlobal>

#include <climits>
#include <cstdlib>

QByteArray fitToRoom(const QByteArray& text, int room, const char* what) {
    if (room <= 0 || text.size() < room)
        return text;
    qWarning("%s: value of %d characters cut to %d", what ? what : "text", int(text.size()),
             room - 1);
    return text.left(room - 1);
}

int leadingInt(const QByteArray& text) {
    const QByteArray terminated = text;  // constData() is zero-terminated
    const long long value = std::strtoll(terminated.constData(), nullptr, 10);
    // strtoll stops at its own limits on overflow, so even a 30-digit number ends up here as
    // INT_MAX.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int leadingDigitCount(const QByteArray& text) {
    int count = 0;
    // No blanks or sign are skipped, so "-12" counts 0 although leadingInt reads -12.
    while (count < text.size() && text[count] >= '0' && text[count] <= '9')
        ++count;
    return count;
}

double leadingDouble(const QByteArray& text) {
    // Scanned by hand: strtod follows the process locale, which Qt sets from
    // the environment, and a decimal comma must not change what a file means.
    int i = 0;
    auto digitsFrom = [&](int at) {
        int end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        return end;
    };
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const int start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const int intEnd = digitsFrom(i);
    int end = intEnd;
    bool anyDigit = intEnd > i;
    if (end < text.size() && text[end] == '.') {
        const int fracEnd = digitsFrom(end + 1);
        anyDigit = anyDigit || fracEnd > end + 1;
        end = fracEnd;
    }
    if (!anyDigit)
        return 0.0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        int expAt = end + 1;
        if (expAt < text.size() && (text[expAt] == '+' || text[expAt] == '-'))
            ++expAt;
        const int expEnd = digitsFrom(expAt);
        // An e without digits after it is not part of the number: "5e+" is read as 5.
        if (expEnd > expAt)
            end = expEnd;
    }
    bool ok = false;
    const double value = text.mid(start, end - start).toDouble(&ok);
    return ok ? value : 0.0;
}
