/*
 * Analyses and scores frames on a thread of its own and passes event results and debug overlays
 * back to the thread that pushes the frames. pushFrame fills the input queue and collects from the
 * other two in the same call; run takes frames out one at a time, and analyse turns each into a
 * record, a score, log rows and flags. Each queue has its own mutex and no two are held at once,
 * so there is no lock order to keep. Settings, targets and the engine factory are read without a
 * lock, so they must be set before start().
 */
#include "client/threads/recog_thread.h"

#include "client/threads/fps_counter.h"
#include "client/threads/run_error_file.h"
#include "recognition/status_drawing.h"
#include "scoring/event_codes.h"

#include <QDir>
#include <QFile>

#include <cstring>

#include <pthread.h>

namespace {

constexpr const char* kSeparator = "*****";

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString openFailure() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

recogThread::recogThread(EngineFactory factory) : factory_(std::move(factory)) {}

recogThread::~recogThread() {
    // A std::thread destroyed while still joinable terminates the program, so the run is told to
    // stop and then waited for.
    requestStop();
    if (thread_.joinable())
        thread_.join();
}

void recogThread::setSettings(const TaskSettings& settings) { settings_ = settings; }

bool recogThread::start() {
    if (!finished_)
        return false;
    if (thread_.joinable())
        thread_.join();  // the last run has ended; only its thread object is left
    stopRequested_ = false;
    exerciseReady_ = false;
    toolsReady_ = false;
    finishMark_ = false;
    dropped_ = 0;
    {
        std::lock_guard<std::mutex> lock(inputMutex);
        inputQueue.clear();
        analysing_ = false;
    }
    {
        std::lock_guard<std::mutex> lock(resultMutex);
        resultQueue.clear();
    }
    {
        std::lock_guard<std::mutex> lock(overlayMutex);
        overlayQueue.clear();
        overlayHeld_ = false;
    }
    // Cleared here rather than in run(), so isFinished() is already false when start() returns and
    // a second start() is refused.
    finished_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

cv::Mat recogThread::pushFrame(const cv::Mat& frame, int frameNumber, float seconds,
                               ServerResult& result) {
    cv::Mat overlay;
    {
        std::lock_guard<std::mutex> lock(overlayMutex);
        // The overlay handed out last time stays queued until now, so the
        // queue's bound counts it.
        if (overlayHeld_ && !overlayQueue.empty())
            overlayQueue.pop_front();
        overlayHeld_ = false;
        if (settings_.DEBUG_ORVEL && !settings_.VIDEO_MODE && !overlayQueue.empty()) {
            // This shares its pixels with the queued image instead of copying them; the reference
            // count keeps them alive for the caller after the entry is popped.
            overlay = overlayQueue.front();
            overlayHeld_ = true;
        }
    }
    {
        std::lock_guard<std::mutex> lock(resultMutex);
        // At most one result leaves per call, oldest first, so several waiting events reach the
        // caller over as many frames.
        if (!resultQueue.empty()) {
            result = resultQueue.front();
            resultQueue.pop_front();
        }
    }
    // Neither requestStop() nor the end of run() notifies inputTaken_, so the wait below also
    // wakes by itself every 20 ms to look at both flags.
    std::unique_lock<std::mutex> lock(inputMutex);
    if (dropFrames_) {
        // With 10 frames waiting an eleventh still goes in; with 11 waiting the new one is
        // dropped. Result and overlay were collected above, so even a dropped frame's call
        // delivers them.
        if (static_cast<int>(inputQueue.size()) > maxQueuedFrames) {
            ++dropped_;
            return overlay;
        }
    } else {
        // Every frame of a file is analysed: wait for room while the run
        // goes on rather than queue without bound.
        while (static_cast<int>(inputQueue.size()) > maxQueuedFrames && !finished_ &&
               !stopRequested_)
            inputTaken_.wait_for(lock, std::chrono::milliseconds(20));
    }
    // Copying a cv::Mat only shares its pixels; the clone lets the caller reuse its frame while
    // this one waits.
    inputQueue.push_back({frame.clone(), frameNumber, seconds});
    return overlay;
}

bool recogThread::analysisPending() const {
    std::lock_guard<std::mutex> lock(inputMutex);
    return !inputQueue.empty() || analysing_;
}

bool recogThread::hasPendingWork() const {
    // A result is queued before its frame's analysis counts as done, so
    // nothing falls between the two questions.
    if (analysisPending())
        return true;
    std::lock_guard<std::mutex> lock(resultMutex);
    return !resultQueue.empty();
}

int recogThread::framesWaiting() const {
    std::lock_guard<std::mutex> lock(inputMutex);
    return static_cast<int>(inputQueue.size());
}

QString recogThread::logPath(const QString& name) const { return QDir(logFolder_).filePath(name); }

void recogThread::openRunFiles() {
    const QString client3 = logPath(QStringLiteral("log_client3.txt"));
    const QString server = logPath(QStringLiteral("log_server.txt"));
    clientLog_.open(localPath(client3), std::ios::out | std::ios::trunc);
    if (!clientLog_)
        reportUnopenedFile(workFolder_, client3, openFailure());
    // Opened for appending, unlike the client log, so rows of earlier runs stay in the file while
    // the row counter starts again at 1.
    serverLog_.open(localPath(server), std::ios::out | std::ios::app);
    if (!serverLog_)
        reportUnopenedFile(workFolder_, server, openFailure());

    // One file per task type, so type 3 writes data_3.dat and replaces what the last run of that
    // type left. A failed open is reported only if records were to be saved, and saving is then
    // switched off so analyse() leaves the stream alone.
    const QString data = logPath(QStringLiteral("data_%1.dat").arg(settings_.TYPE_TASK));
    dataFile_.open(localPath(data), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!dataFile_) {
        if (settings_.SAVEDATADEBUG)
            reportUnopenedFile(workFolder_, data, openFailure());
        settings_.SAVEDATADEBUG = false;
    }
}

void recogThread::closeRunFiles() {
    clientLog_.close();
    serverLog_.close();
    dataFile_.close();
    // Closing a stream that never opened sets its fail bit. The same stream objects serve the next
    // run, so their state is wiped here.
    clientLog_.clear();
    serverLog_.clear();
    dataFile_.clear();
}

void recogThread::run() {
    pthread_setname_np(pthread_self(), "recognition");
    clientLines_ = 0;
    serverLines_ = 0;
    hintCode_ = 0;
    hintCountdown_ = 0;
    lastRecord_ = FrameRecord{};
    engine_ = factory_({settings_.TYPE_TASK, timeTarget_, numberOfPoints_, settings_.TIME_LIMIT});
    openRunFiles();
    runStart_ = std::chrono::steady_clock::now();

    // With the empty task, or when the factory gives no engine, the loop is skipped and the run
    // ends at once. A stop request is seen between frames; those still queued stay there
    // unanalysed until start() clears them.
    while (!stopRequested_ && !settings_.EMPTY_TASK && engine_) {
        QueuedFrame frame;
        {
            std::unique_lock<std::mutex> lock(inputMutex);
            // pushFrame does not signal new frames, so an empty queue is polled every 2 ms, with
            // the lock released during the sleep.
            if (inputQueue.empty()) {
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            frame = std::move(inputQueue.front());
            inputQueue.pop_front();
            // Set under the same lock as the pop; otherwise analysisPending() could find the queue
            // empty while this frame is still to be analysed.
            analysing_ = true;
        }
        inputTaken_.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!frame.image.empty())
            analyse(frame);
        std::lock_guard<std::mutex> lock(inputMutex);
        analysing_ = false;
    }

    closeRunFiles();
    engine_.reset();
    // Set last, so whoever sees isFinished() true finds the logs closed and the engine gone.
    finished_ = true;
}

void recogThread::analyse(const QueuedFrame& frame) {
    // If the engine throws, this copy of the previous record is scored and logged in place of the
    // missing one.
    FrameRecord record = lastRecord_;
    try {
        record = engine_->analyzeFrame(frame.image, frame.number, frame.seconds);
    } catch (const std::exception& e) {
        // A frame the engine cannot take costs that frame only.
        writeErrorFile(workFolder_, "recog stream", QString::fromLocal8Bit(e.what()));
    }
    // Stored before the finish request is added, so a later frame that falls back on this record
    // does not repeat the request.
    lastRecord_ = record;
    record.timeTarget = timeTarget_;
    if (finishMark_.exchange(false))
        record.finishRequested = 1;

    const ServerResult result = engine_->evaluate(record);
    writeServerRow(result);
    if (result.eventCode != 0) {
        hintCode_ = result.eventCode;
        // Set before the overlay is drawn, so the hint appears on the event's own frame and the 39
        // after it, unless a newer event restarts the count.
        hintCountdown_ = kHintFrames;
        std::lock_guard<std::mutex> lock(resultMutex);
        resultQueue.push_back(result);
    }
    if (settings_.DEBUG_ORVEL && !settings_.VIDEO_MODE)
        queueOverlay(result, frame.image.size());

    // Both flags latch: a later record without the condition does not clear them, only start()
    // does. The template task also needs a running time above zero before its tools count as
    // ready.
    if (record.exerciseReady)
        exerciseReady_ = true;
    if (record.toolsReady && (settings_.TYPE_TASK != TASK_TEMPLATE || result.time > 0.0f))
        toolsReady_ = true;
    // The record goes out as raw memory, after the time target and finish request were filled in.
    // A reader needs the same FrameRecord layout.
    if (settings_.SAVEDATADEBUG)
        dataFile_.write(reinterpret_cast<const char*>(&record), sizeof record);
    writeClientRow(record);
    if (settings_.DRAW_FPS && fps_)
        fps_->tick();
}

void recogThread::queueOverlay(const ServerResult& result, const cv::Size& size) {
    cv::Mat overlay = cv::Mat::zeros(size, CV_8UC3);
    vc::drawElapsedTime(overlay, result.time);
    if (hintCountdown_ > 0) {
        engine_->drawHint(overlay, hintCode_, result);
        // Counts analysed frames, not shown ones: it also goes down when the full queue discards
        // the overlay below.
        --hintCountdown_;
    }
    std::lock_guard<std::mutex> lock(overlayMutex);
    if (static_cast<int>(overlayQueue.size()) < kMaxQueuedOverlays)
        overlayQueue.push_back(overlay);
}

void recogThread::writeServerRow(const ServerResult& r) {
    ++serverLines_;
    if (!serverLog_.is_open())
        return;
    const long long elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - runStart_)
                                  .count();
    const char* s = kSeparator;
    serverLog_ << serverLines_ << s << elapsed << s << r.usageShare << s << r.usageTimeShare << s
               << r.pathLeft << s << r.precision << s << r.points << s << r.pathRight << s
               << r.speedLeft << s << r.maxSpeedLeft << s << r.speedRight << s << r.maxSpeedRight
               << s << r.time << s << r.eventCode << '\n';
}

// Each row carries the elapsed milliseconds second, as the header names them,
// and ends with the task flag and stage under labels of their own.
void recogThread::writeClientRow(const FrameRecord& r) {
    if (!clientLog_.is_open())
        return;
    const char* s = kSeparator;
    if (clientLines_ == 0) {
        // The 16 labels stand in the order of the 16 values written below; a column added to one
        // must be added to the other.
        const char* labels[] = {"Log Counter",         "Timer Elapsed",       "Num frame",
                                "LeftToolTip X",       "LeftToolTip Y",       "Pixel Width Left",
                                "Pixel Width Right",   "Right Tool Tip X",    "Right Tool Tip Y",
                                "Element Time",        "Up Left Tool Tip X",  "Up Left Tool Tip Y",
                                "Up Right Tool Tip X", "Up Right Tool Tip Y", "Task End",
                                "Task Stage"};
        for (size_t i = 0; i < sizeof labels / sizeof labels[0]; ++i)
            clientLog_ << (i ? s : "") << labels[i];
        clientLog_ << '\n';
    }
    ++clientLines_;
    const long long elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - runStart_)
                                  .count();
    const ToolSample& t = r.tools;
    clientLog_ << clientLines_ << s << elapsed << s << r.numFrame << s << t.leftToolTipX << s
               << t.leftToolTipY << s << t.pixelWidthLeft << s << t.pixelWidthRight << s
               << t.rightToolTipX << s << t.rightToolTipY << s << t.elementTime << s
               << t.upLeftToolTipX << s << t.upLeftToolTipY << s << t.upRightToolTipX << s
               << t.upRightToolTipY << s << static_cast<int>(r.taskFlag) << s << r.taskStage
               << '\n';
}
