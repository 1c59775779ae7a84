/*
 * Works through a list of videos on a thread of its own and hands results over through a queue
 * guarded by mutex_; flags and counters are atomics, read without the lock.
 */
#include "tray/analysis/recog_thread.h"

#include "tray/analysis/engine_library.h"
#include "tray/analysis/video_analysis.h"

#include <QMutexLocker>

recog_thread::recog_thread(const QByteArrayList& videos, const QString& engineLibrary,
                           QObject* parent)
    : QThread(parent),
      videos_(videos),
      engineLibrary_(engineLibrary),
      videoCount_(static_cast<int>(videos.size())) {}

recog_thread::~recog_thread() {
    requestStop();
    wait();
}

void recog_thread::startWork() {
    // Cleared before start(), so isIdle() cannot report an idle worker before run() has begun.
    finished_ = false;
    start();
}

void recog_thread::requestStop() { stopRequested_ = true; }

bool recog_thread::isIdle() const { return finished_.load(); }

std::optional<VideoResult> recog_thread::takeResult() {
    QMutexLocker lock(&mutex_);
    if (results_.isEmpty())
        return std::nullopt;
    return results_.dequeue();
}

void recog_thread::run() {
    // Loaded once for the worker's list; every video needs all three functions.
    const EngineLibrary engine(engineLibrary_);
    while (!videos_.isEmpty() && !stopRequested_.load()) {
        const QByteArray path = videos_.takeLast();
        std::optional<VideoResult> result =
            analyseVideo(path, engine, stopRequested_, &framesAnalysed_);
        // A path that yields no result still counts as done, so videosDone_ can exceed the results
        // queued.
        const bool done = !result || !result->stopped;
        if (result) {
            QMutexLocker lock(&mutex_);
            results_.enqueue(std::move(*result));
        }
        if (done)
            ++videosDone_;
    }
    // Set last, so whoever sees the worker idle finds its final result already queued.
    finished_ = true;
}
