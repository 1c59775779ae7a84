#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

// tray.mes as the tray's single-video window reads it.
struct ProgressFile {
    bool readable = false;
    // The first whitespace-delimited word, at most 255 characters.
    QByteArray word;
    // The decimal number after the word, when there is one.
    std::optional<int> number;
    // The lines after the number, each without its line break; the first is
    // the rest of the number's own line. A last line without a line break
    // counts as well, and no line is read twice.
    QByteArrayList lines;
};

ProgressFile readProgressFile(const QString& path);
