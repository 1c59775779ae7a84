#include "client/core/tray_message.h"

#include "client/core/field_text.h"

#include <QFile>
#include <QSaveFile>

#include <chrono>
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

void TrayMessageWriter::setPath(const QString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = path;
}

void TrayMessageWriter::setObserver(Observer observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

bool TrayMessageWriter::reportWritten() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reportWritten_;
}

void TrayMessageWriter::write(int number, bool end, const QByteArray* report) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (reportWritten_)
        return;
    if (report)
        reportWritten_ = true;
    if (end)
        progress_.reset();
    else
        progress_ = number;
    // The tray notices a client that stops writing; a failed write is not
    // worth more than that.
    const QByteArray word = end ? "END" : "PROCESS";
    const QByteArray text = report ? *report : QByteArray();
    writeTrayMessageFile(path_, word, number, text);
    if (observer_)
        observer_(word, number, text);
}

bool TrayMessageWriter::answerCheck() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (reportWritten_ || !progress_)
        return false;
    TrayMessage message;
    if (!readTrayMessageFile(path_, &message) || message.word != "CHEK")
        return false;
    writeTrayMessageFile(path_, "PROCESS", *progress_);
    if (observer_)
        observer_("PROCESS", *progress_, QByteArray());
    return true;
}

TrayCheckAnswerer::TrayCheckAnswerer(TrayMessageWriter& writer, int stepMs) {
    thread_ = std::thread([this, &writer, stepMs] {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(stepMs), [this] { return stop_; })) {
            lock.unlock();
            writer.answerCheck();
            lock.lock();
        }
    });
}

TrayCheckAnswerer::~TrayCheckAnswerer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

TrayProgress::TrayProgress(int frameCount) : frameCount_(frameCount) {}

bool TrayProgress::advance(int frames, int* value) {
    // A whole divisor of frameCount / 100 would pass 100 % for 250 frames
    // and divide by zero below 100; the plain share never does either.
    if (frameCount_ <= 0)
        return false;  // a count the capture cannot tell: no share of it to report
    const int p = int(qint64(frames) * 100 / frameCount_);
    if (p <= highest_)
        return false;
    highest_ = p;
    if (value)
        *value = p;
    return true;
}
