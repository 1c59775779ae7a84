#pragma once

#include "tray/analysis/video_result.h"

#include <QByteArrayList>
#include <QMutex>
#include <QQueue>
#include <QString>
#include <QThread>

#include <atomic>
#include <optional>

// One worker of the batch analysis: analyses its list of videos one after
// another on a thread of its own, each with engine objects of its own, and
// leaves one result per video in a queue for the batch window.
class recog_thread : public QThread {
    Q_OBJECT
public:
    // `videos` are taken from the end; `engineLibrary` is the absolute path
    // of the engine library whose C interface scores the frames.
    recog_thread(const QByteArrayList& videos, const QString& engineLibrary,
                 QObject* parent = nullptr);
    // Stops the worker and waits for its thread to end.
    ~recog_thread() override;

    void startWork();
    // Noticed before the next video and before the next frame.
    void requestStop();
    // True before the start and once the list is done or a stop was noticed.
    bool isIdle() const;
    // The oldest queued result; none when the queue is empty.
    std::optional<VideoResult> takeResult();

    int videoCount() const { return videoCount_; }
    // Videos of the list analysed to their end; one cut short by a stop is not.
    int videosDone() const { return videosDone_.load(); }
    long long framesAnalysed() const { return framesAnalysed_.load(); }

protected:
    void run() override;

private:
    QByteArrayList videos_;
    const QString engineLibrary_;
    const int videoCount_;
    QMutex mutex_;
    QQueue<VideoResult> results_;
    std::atomic<bool> finished_{true};
    std::atomic<bool> stopRequested_{false};
    std::atomic<int> videosDone_{0};
    std::atomic<long long> framesAnalysed_{0};
};
