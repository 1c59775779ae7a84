#pragma once

#include "client/core/task_settings.h"
#include "client/threads/recognition_engine.h"
#include "visioncore/records.h"

#include <QString>
#include <opencv2/core.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

class FpsCounter;

// Runs the engine beside the capture. The capture thread hands it every frame
// through pushFrame; the thread body analyses and scores the queued frames,
// queues each result that carries an event for the capture thread, writes the
// run's logs and, in debug mode, draws overlays. One object serves every run
// of the program; start() begins a run, requestStop() ends it.
class recogThread {
public:
    // Live frames beyond this many waiting are dropped; file frames wait.
    static constexpr int maxQueuedFrames = 10;
    static constexpr int kMaxQueuedOverlays = 3;
    // Frames for which an event's hint stays on the overlay.
    static constexpr int kHintFrames = 40;

    explicit recogThread(EngineFactory factory = visionEngineFactory());
    // Stops a run under way and waits for its thread to end.
    ~recogThread();
    recogThread(const recogThread&) = delete;
    recogThread& operator=(const recogThread&) = delete;

    // Main window, before a run.
    void setSettings(const TaskSettings& settings);
    void setTimeTarget(int seconds) { timeTarget_ = seconds; }
    void setNumberOfPoints(int points) { numberOfPoints_ = points; }
    void setLogFolder(const QString& folder) { logFolder_ = folder; }
    // Where error.txt goes: the working folder (the current one by default).
    void setWorkFolder(const QString& folder) { workFolder_ = folder; }
    void setEngineFactory(EngineFactory factory) { factory_ = std::move(factory); }

    // Capture thread.
    void setFpsCounter(FpsCounter* counter) { fps_ = counter; }
    // Begins a run on a thread of its own: the stop request and the run's
    // flags are reset and the queues emptied first, so a stop asked for
    // right after start() is never lost and nothing of an earlier run is seen.
    // False when a run is still under way.
    bool start();
    void requestStop() { stopRequested_ = true; }
    void disableFrameDropping() { dropFrames_ = false; }
    // Queues the frame (a copy) with its number and time, hands back in
    // `result` the oldest waiting result (left as it was when none waits) and
    // returns the debug overlay to show, or an empty image. A live frame is
    // dropped while more than maxQueuedFrames wait; with dropping off the
    // call waits for room instead, as long as the run goes on.
    cv::Mat pushFrame(const cv::Mat& frame, int frameNumber, float seconds, ServerResult& result);
    bool exerciseStarted() const { return exerciseReady_; }
    bool toolsReady() const { return toolsReady_; }
    // A frame waits or is being analysed.
    bool analysisPending() const;
    // The same, or a result waits for the capture side.
    bool hasPendingWork() const;

    // Main window, during a run: the user's finish request goes into the
    // next record only.
    void setFinishMark() { finishMark_ = true; }
    bool finishMarked() const { return finishMark_; }
    // True before the first run and after each run has ended.
    bool isFinished() const { return finished_; }

    int framesWaiting() const;
    // Live frames dropped in this run because too many waited.
    int droppedFrames() const { return dropped_; }

private:
    struct QueuedFrame {
        cv::Mat image;
        int number;
        float seconds;
    };

    void run();
    void openRunFiles();
    void closeRunFiles();
    void analyse(const QueuedFrame& frame);
    void writeServerRow(const ServerResult& result);
    void writeClientRow(const FrameRecord& record);
    void queueOverlay(const ServerResult& result, const cv::Size& size);
    QString logPath(const QString& name) const;

    EngineFactory factory_;
    TaskSettings settings_;
    int timeTarget_ = 0;
    int numberOfPoints_ = 0;
    QString logFolder_;
    QString workFolder_ = QStringLiteral(".");
    FpsCounter* fps_ = nullptr;

    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> finished_{true};
    std::atomic<bool> exerciseReady_{false};
    std::atomic<bool> toolsReady_{false};
    std::atomic<bool> dropFrames_{true};
    std::atomic<bool> finishMark_{false};
    std::atomic<int> dropped_{0};

    mutable std::mutex inputMutex;
    std::condition_variable inputTaken_;
    std::deque<QueuedFrame> inputQueue;
    bool analysing_ = false;  // under inputMutex: a frame has been taken and not yet done

    mutable std::mutex resultMutex;
    std::deque<ServerResult> resultQueue;

    std::mutex overlayMutex;
    std::deque<cv::Mat> overlayQueue;
    bool overlayHeld_ = false;

    // Used by the run's thread alone.
    std::unique_ptr<RecognitionEngine> engine_;
    std::ofstream serverLog_;
    std::ofstream clientLog_;
    std::ofstream dataFile_;
    std::chrono::steady_clock::time_point runStart_;
    FrameRecord lastRecord_{};
    int serverLines_ = 0;
    int clientLines_ = 0;
    int hintCode_ = 0;
    int hintCountdown_ = 0;
};
