/*
 * Parses the progress file in one pass over its bytes: a word, an optional signed number, then the
 * remaining lines. Each part starts where the one before ended, and parsing stops at the first
 * part that is absent, leaving the later fields empty. An unopened file returns with readable
 * false.
 */
#include "tray/analysis/progress_file.h"

#include <QFile>

#include <cctype>
#include <climits>

namespace {

constexpr int kMaxWord = 255;

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

ProgressFile readProgressFile(const QString& path) {
    ProgressFile read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return read;
    read.readable = true;
    QByteArray content = file.readAll();
    // Text written on Windows ends its lines with a carriage return.
    content.replace("\r\n", "\n");

    int i = 0;
    const int n = content.size();
    while (i < n && isBlank(content[i]))
        ++i;
    const int wordStart = i;
    while (i < n && !isBlank(content[i]) && i - wordStart < kMaxWord)
        ++i;
    read.word = content.mid(wordStart, i - wordStart);

    int j = i;
    while (j < n && isBlank(content[j]))
        ++j;
    int digitsFrom = j;
    if (j < n && (content[j] == '-' || content[j] == '+'))
        ++digitsFrom;
    int k = digitsFrom;
    long long value = 0;
    // Ten digits at most keep the value well within 64 bits; 9999999999 is then held to INT_MAX.
    // Further digits fall into the rest.
    while (k < n && content[k] >= '0' && content[k] <= '9' && k - digitsFrom < 10)
        value = value * 10 + (content[k++] - '0');
    // A lone sign, or text instead of a number, leaves both number and lines unset.
    if (k == digitsFrom)
        return read;
    if (content[j] == '-')
        value = -value;
    read.number = static_cast<int>(qBound<long long>(INT_MIN, value, INT_MAX));

    QByteArray rest = content.mid(k);
    if (rest.isEmpty())
        return read;
    // The final break would otherwise add an empty last line. "END 100\nA\n" gives the lines ""
    // and "A".
    if (rest.endsWith('\n'))
        rest.chop(1);
    read.lines = rest.split('\n');
    return read;
}
