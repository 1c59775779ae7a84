#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// tray.mes: the one message at a time that the client and the tray hand each
// other through the shared working folder. A message is a word ("START",
// "PROCESS", "CHEK" or "END"), a line break, usually a whole number and a
// line break, and after "END" with 100 the run's report text.
inline const char* const kTrayMessageFileName = "tray.mes";

struct TrayMessage {
    QByteArray word;
    std::optional<int> number;
    // Everything after the number's line, line breaks as written.
    QByteArray text;
};

// Replaces the whole file with one message. The message goes to a temporary
// file that is renamed over the old one, so a reader in the other program
// sees the old message or the new one, never a torn one.
bool writeTrayMessageFile(const QString& path, const QByteArray& word, std::optional<int> number,
                          const QByteArray& text = QByteArray());

// Reads the message in `path`; a carriage return at the end of a line (a file
// written on Windows) is dropped. False when the file cannot be read.
bool readTrayMessageFile(const QString& path, TrayMessage* message);

// The client's side of tray.mes. Once a message with a report has been
// written, every later write of the process is skipped, also in the runs
// that follow (a repeated task must not overwrite the report the tray reads),
// so the client keeps one writer for the life of the program. The capture
// thread and the thread that answers the tray's checks write through it:
// one message at a time, and nothing of the run follows its "END".
class TrayMessageWriter {
public:
    explicit TrayMessageWriter(QString path = QString::fromLatin1(kTrayMessageFileName));
    void setPath(const QString& path);

    // Sees every message that is written, in order (tests follow a run
    // through it without reading the file at the right moment).
    using Observer =
        std::function<void(const QByteArray& word, int number, const QByteArray& text)>;
    void setObserver(Observer observer);

    // "END" when `end`, "PROCESS" otherwise, then `number`, then the report
    // when one is given. Does nothing once a report has been written.
    void write(int number, bool end, const QByteArray* report = nullptr);
    bool reportWritten() const;

    // When the tray has put "CHEK" over this run's last "PROCESS", writes
    // that "PROCESS" again (its value is the run's highest): the run is
    // still alive, only slower than the tray's check. Nothing before the
    // run's first progress or after its "END". True when it answered.
    bool answerCheck();

private:
    mutable std::mutex mutex_;
    QString path_;
    bool reportWritten_ = false;
    // The number of the last "PROCESS" while no "END" has followed it.
    std::optional<int> progress_;
    Observer observer_;
};

// A thread that answers the tray's "CHEK" through `writer` every `stepMs`
// while it lives, beside a capture thread that may be held for a long time
// (a service call waits up to 35 s, the tray checks every 4 s).
class TrayCheckAnswerer {
public:
    TrayCheckAnswerer(TrayMessageWriter& writer, int stepMs);
    ~TrayCheckAnswerer();
    TrayCheckAnswerer(const TrayCheckAnswerer&) = delete;
    TrayCheckAnswerer& operator=(const TrayCheckAnswerer&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

// Progress of one run as a whole percentage of the frames taken: the value
// the client reports with "PROCESS" and, without a failure code, with the
// final "END".
class TrayProgress {
public:
    // `frameCount` as the capture reports it; a camera run passes 300. The
    // value is frames x 100 / frameCount; a count the capture cannot tell
    // gives no progress at all.
    explicit TrayProgress(int frameCount);

    // After the frames numbered 0 to `frames` - 1 have been taken: true with
    // the new value when the percentage passed the highest one reported.
    bool advance(int frames, int* value);
    int highest() const { return highest_; }
    // The number of the final "END" without a report.
    int endNumber(int messageCode) const { return messageCode != 0 ? messageCode : highest_; }

private:
    int frameCount_;
    int highest_ = 0;
};
