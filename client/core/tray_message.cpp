/*
 * Turns one tray message into file text and back, and works out when a run's percentage has grown.
 * Writing and reading share one layout: the word and a line break, an optional number with its own
 * line break, then free text to the end. TrayMessageWriter builds on the write function and falls
 * silent after its first report, while TrayProgress touches no file.
 */
#include "client/core/tray_message.h"

#include "client/core/field_text.h"

#include <QFile>
#include <QSaveFile>

#include <utility>

bool writeTrayMessageFile(const QString& path, const QByteArray& word, std::optional<int> number,
                          const QByteArray& text) {
    QByteArray content = word + '\n';
    if (number)
        content += QByteArray::number(*number) + '\n';
    content += text;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result needs no check here: QSaveFile remembers a write error, and commit() then returns
    // false and leaves the old file in place.
    file.write(content);
    return file.commit();
}

bool readTrayMessageFile(const QString& path, TrayMessage* message) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray content = file.readAll();
    content.replace("\r\n", "\n");
    if (content.endsWith('\r'))
        content.chop(1);
    TrayMessage read;
    int lineEnd = content.indexOf('\n');
    read.word = content.left(lineEnd < 0 ? content.size() : lineEnd).trimmed();
    if (lineEnd >= 0) {
        // The second line counts as the number's line even without digits; number then stays empty
        // and text still begins on the third line.
        const int numberEnd = content.indexOf('\n', lineEnd + 1);
        const QByteArray numberLine =
            content.mid(lineEnd + 1, numberEnd < 0 ? -1 : numberEnd - lineEnd - 1).trimmed();
        if (leadingDigitCount(numberLine.startsWith('-') ? numberLine.mid(1) : numberLine) > 0)
            read.number = leadingInt(numberLine);
        if (numberEnd >= 0)
            read.text = content.mid(numberEnd + 1);
    }
    if (message)
        *message = read;
    return true;
}

TrayMessageWriter::TrayMessageWriter(QString path) : path_(std::move(path)) {}

void TrayMessageWriter::write(int number, bool end, const QByteArray* report) {
    if (reportWritten_)
        return;
    if (report)
        reportWritten_ = true;
    // The tray notices a client that stops writing; a failed write is not
    // worth more than that.
    const QByteArray word = end ? "END" : "PROCESS";
    const QByteArray text = report ? *report : QByteArray();
    writeTrayMessageFile(path_, word, number, text);
    if (observer_)
        observer_(word, number, text);
}

TrayProgress::TrayProgress(int frameCount) : frameCount_(frameCount) {}

// With 300 frames the divisor is 3, so 150 frames give 50; with 40 frames, 10 give 25. As highest_
// starts at 0, a percentage of 0 is not reported.
bool TrayProgress::advance(int frames, int* value) {
    int p;
    if (frameCount_ >= 100)
        p = frames / (frameCount_ / 100);
    else if (frameCount_ > 0)
        p = int(qint64(frames) * 100 / frameCount_);  // too few frames for a whole divisor
    else
        return false;  // a count the capture cannot tell: no share of it to report
    if (p <= highest_)
        return false;
    highest_ = p;
    if (value)
        *value = p;
    return true;
}
