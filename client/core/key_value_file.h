#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>

// A text file of "KEY=value" lines, read whole when made and then looked up
// by key. The client's settings, language texts and target table and the
// tray's language texts all have this form.
//
// A line is an entry for a key when it starts with the key and its first "="
// stands right after it; the value is the rest of the line, blanks and
// further "=" included. Keys are case-sensitive and the first entry wins.
// Nothing is trimmed apart from a carriage return before the line break.
class KeyValueFile {
public:
    KeyValueFile() = default;
    explicit KeyValueFile(const QString& fileName);

    // True when the file could be opened.
    bool loaded() const { return loaded_; }
    // Every line of the file in order, without its line break.
    const QList<QByteArray>& lines() const { return lines_; }

    // Copies the value of `key` into `out`, which holds `room` bytes with its
    // terminating zero; a longer value is cut to fit. Without an entry `out`
    // gets the empty text and the result is false.
    bool value(const char* key, char* out, std::size_t room) const;

    // The same look-up into a byte array; `room` as above, 0 for no limit.
    bool value(const QByteArray& key, QByteArray* out, int room = 0) const;

    // The value of `key`, or the empty text when there is none.
    QByteArray text(const QByteArray& key, int room = 0) const;

    // Drops the stored lines once the file is no longer needed.
    void clear() { lines_.clear(); }

private:
    const QByteArray* find(const QByteArray& key) const;

    bool loaded_ = false;
    QList<QByteArray> lines_;
};
