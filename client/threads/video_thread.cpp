/*
 * Runs one exercise or video analysis on a capture thread of its own, from the camera choice to
 * the closed recording. Each pass of the main loop grabs a frame, hands it to the recognition
 * thread, takes back at most one waiting result, and composes and records the screen. A result
 * with path lengths or a success code goes through finishTask to the service, the summary and the
 * tray. After the loop a live run stays on its end screen until a stop is requested, while a video
 * analysis ends at once. Other threads steer the run through flags such as paused_ and
 * stopRequested_, which the waiting loops poll.
 */
#include "client/threads/video_thread.h"

#include "client/core/field_text.h"
#include "client/core/web_service_client.h"
#include "client/screens/interface_painter.h"
#include "client/screens/print_interface.h"
#include "client/threads/display_sink.h"
#include "client/threads/recog_thread.h"
#include "client/threads/run_outcome.h"
#include "client/threads/write_video_thread.h"
#include "recognition/report_text.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <cmath>
#include <optional>

#include <pthread.h>

namespace {

// Zero and negative times return at once, so callers can pass a difference such as "budget minus
// elapsed" without checking its sign.
void sleepMs(qint64 ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Widths the client takes: a video analysis takes the sizes of its sources,
// a live run wants at least 1280 pixels.
bool widthTaken(int width, bool videoMode) {
    if (videoMode)
        return width == 1280 || width == 856 || width == 854 || width == 640;
    return width >= 1280;
}

}  // namespace

Video_thread::Video_thread(QObject* parent) : QObject(parent) {}

// The thread body uses this object's members, so it is asked to stop and joined before any of them
// is destroyed.
Video_thread::~Video_thread() {
    requestStop();
    if (thread_.joinable())
        thread_.join();
}

void Video_thread::setLogFolder(const QString& folder) {
    logFolder_ = folder;
    sources_.setLogFolder(folder);
}

void Video_thread::setWorkFolder(const QString& folder) {
    workFolder_ = folder;
    sources_.setWorkFolder(folder);
    tray_.setPath(QDir(folder).filePath(QString::fromLatin1(kTrayMessageFileName)));
}

QString Video_thread::logPath(const char* name) const {
    return QDir(logFolder_).filePath(QString::fromLatin1(name));
}

int Video_thread::clientNumber() const { return leadingInt(Opt.CLIENT_ID); }

cv::Size Video_thread::openCapture(int* cameraChoice) {
    return sources_.openCapture(Opt, cameraChoice);
}

// Does nothing while a run is under way. An ended thread stays joinable, and assigning a new
// std::thread over a joinable one would terminate the program, hence the join first.
void Video_thread::start() {
    if (!finished_)
        return;
    if (thread_.joinable())
        thread_.join();  // the last run has ended; only its thread object is left
    // Reset before the thread starts, so a stop asked for at once is kept.
    stopRequested_ = false;
    recordingFinished_ = false;
    finished_ = false;
    thread_ = std::thread([this] { run(); });
}

// Meant for polling: each call blocks for 100 ms and then tells whether the run has ended, so one
// call does not guarantee a stop.
bool Video_thread::waitStopped() {
    sleepMs(100);
    return finished_;
}

// Returns a copy taken under the lock, because finishTask fills the summary on the capture thread.
ResultSummary Video_thread::resultSummary() const {
    std::lock_guard<std::mutex> lock(summaryMutex_);
    return summary_;
}

void Video_thread::writeTrayMessage(int number, bool end, const QByteArray* report) {
    tray_.write(number, end, report);
}

// Returns at once without a second camera. Otherwise it repeats the choice screen until a preview
// is picked, the choice is called off, a stop is requested or the settings already name a camera,
// and then lets the unselected camera go.
void Video_thread::chooseCamera(int intervalMs) {
    if (!sources_.hasSecondCamera())
        return;
    sources_.choosing = 1;
    // A stop request ends the wait too: the window may be closing.
    while (Opt.CAM_NUMBER == 0 && !stopRequested_) {
        if (sources_.choosing == 0 || sources_.chosen)
            break;
        cv::Mat screen;
        composeFrame(screen, kCameraChoiceScreen);
        sleepMs(intervalMs);
    }
    // CAM_NUMBER counts from 1 with 0 for "not set", while selectedCamera counts from 0: a setting
    // of 2 selects index 1. The report to the service adds the 1 again.
    if (Opt.CAM_NUMBER != 0) {
        sources_.choosing = 0;
        sources_.selectedCamera = Opt.CAM_NUMBER - 1;
    }
    choiceShown_ = false;
    sources_.useSelectedCamera();
    if (!Opt.OFFLINE && service_)
        service_->reportCamera(clientNumber(), sources_.selectedCamera + 1);
}

// Blocks the capture loop until the pause is lifted. False means that the service refused to go
// on; a stop request or an expired pause still gives true offline, and the caller's own stop check
// then ends the loop.
bool Video_thread::waitInPause(const cv::Mat& frame) {
    QElapsedTimer pause;
    pause.start();
    inPause_ = true;
    // The pause screen is painted on a clone, since the caller's frame shares its pixels with the
    // last frame kept for the end screen.
    cv::Mat screen = frame.clone();
    if (!screen.empty())
        composeFrame(screen, kPauseScreen);
    // A stop request ends the pause as well, so the window never waits on it.
    while (paused_ && !stopRequested_) {
        // A pause that reaches the limit becomes a stop request, so the run ends instead of
        // resuming.
        if (pause.elapsed() >= pacing_.pauseLimitMs) {
            stopRequested_ = true;
            break;
        }
        sleepMs(pacing_.pauseStepMs);
    }
    paused_ = false;
    inPause_ = false;
    bool resumed = true;
    if (!Opt.OFFLINE && service_)
        resumed = service_->endPause(clientNumber(), runId_) != "no";
    // Added after the service call, so the time spent waiting for its answer is kept out of the
    // exercise time too.
    pausedMs_ += pause.elapsed();
    return resumed;
}

void Video_thread::run() {
    pthread_setname_np(pthread_self(), "capture");
    // The tray follows a video analysis through tray.mes and ends a client
    // that leaves its check unanswered for 4 s; the loop alone cannot answer
    // while a service call holds it, or while one percent takes longer.
    std::optional<TrayCheckAnswerer> trayAnswer;
    if (Opt.VIDEO_MODE)
        trayAnswer.emplace(tray_, pacing_.trayAnswerMs);
    chooseCamera(pacing_.choiceStepMs);
    const QString recording = logPath(kRecordingName);
    Write_video_thread writer(kExtraRecordedRows);
    resultImageSaved_ = false;
    backgroundRepaints_ = 0;
    pausedMs_ = 0;
    startTime_.start();
    QElapsedTimer loopTimer;
    loopTimer.start();
    int frames = 0;
    int averageRate = 30;
    bool taskFinished = false;
    ServerResult result{};
    cv::Mat frame;
    // A video given as the camera ends with an empty frame: the result screen
    // and the recording's last frames use the last one shown.
    cv::Mat lastFrame;

    // Without an open source or a recognition thread the whole loop is skipped, and a live run
    // goes straight to waiting for the stop with ended_ set.
    if (sources_.isOpened() && recognition_) {
        const bool file = !sources_.liveCamera();
        TrayProgress progress(sources_.frameCount());
        float videoClock = 0.0f;
        int emptyFrames = 0;
        recognition_->setFpsCounter(&recognitionFps);
        recognition_->start();
        // Comes after start(), which resets the run's flags. With dropping off, pushFrame waits
        // for room, so a file is analysed frame by frame.
        if (file)
            recognition_->disableFrameDropping();
        QElapsedTimer passTimer;
        QElapsedTimer tenTimer;
        tenTimer.start();

        while (true) {
            // A limit of 0 is no limit: the service gave none (or did not answer).
            const float limit = Opt.TIME_LIMIT;
            // The banner can start only within 5 s past the limit: with a limit of 300 it needs a
            // shown time above 300 and below 305.
            if (!timeOutShown_ && !Opt.EMPTY_TASK && limit > 0.0f && shownTime_ > limit &&
                shownTime_ < limit + 5.0f)
                showTimeOut();
            if (timeOutShown_ && bannerTimer_.elapsed() > pacing_.bannerMs)
                TimerOutOfTimeOFF();

            if (paused_ && !waitInPause(frame)) {
                emit failure(QStringLiteral("No connection to the server..."));
                break;
            }
            if (stopRequested_)
                break;

            passTimer.start();
            if (!sources_.grabFrame(frame, emptyFrames)) {
                // Empty camera frames are skipped without counting as a pass; the 31st in a run
                // requests the stop, which the next pass acts on.
                if (emptyFrames > CaptureSources::kMaxEmptyFrames)
                    stopRequested_ = true;
                continue;
            }
            if (Opt.VIDEO_MODE)
                recognition_->disableFrameDropping();
            if (frames < kCheckedWidthFrames && !frame.empty() &&
                !widthTaken(frame.cols, Opt.VIDEO_MODE)) {
                cameraSupported_ = false;
                stopRequested_ = true;
                continue;
            }
            writer.startRecording(true, frame.empty(), Opt.VIDEO_MODE, frame, recordingOk_,
                                  recording);
            // This shares the pixels instead of copying them. It holds because grabFrame gives
            // each frame a picture of its own, so the next read does not overwrite this one.
            if (!frame.empty())
                lastFrame = frame;
            if (!sources_.frameAvailable(frame, recognition_))
                break;
            // pushFrame leaves the result untouched when none waits, so without this reset the
            // previous event code would be handled again on each pass.
            result.eventCode = 0;

            if (Opt.EMPTY_TASK) {
                // Milliseconds become seconds with pauses taken out: 65000 elapsed and 5000 paused
                // give 60.0.
                shownTime_ = (startTime_.elapsed() - pausedMs_) / 1000.0f;
                if (!Opt.VIDEO_MODE) {
                    composeFrame(frame, kPracticeScreen);
                    if (recordingOk_)
                        recordDebugFrame(frame, writer);
                }
            } else {
                frameTimes_.push_back(static_cast<int>(loopTimer.elapsed()));
                shownTime_ = (startTime_.elapsed() - pausedMs_) / 1000.0f;
                // File frames carry the video's own time, so scoring does not depend on how fast
                // the file is read: at 25 frames per second, frame 50 is stamped about 2.0 s.
                const cv::Mat overlay =
                    recognition_->pushFrame(frame, frames, file ? videoClock : shownTime_, result);
                if (file && Opt.DRAW_FPS) {
                    // Slows reading when recognition lags: 30 frames captured against 25 analysed
                    // in the last second gives 150 ms of sleep, and a negative difference gives
                    // none.
                    const int behind =
                        captureFps.framesLastSecond() - recognitionFps.framesLastSecond();
                    sleepMs(30 * behind);
                }

                // The shown time is -1 until the exercise is recognised and 0 until the tools are
                // ready. Until then startOffset_ follows the clock: if it stops at 12.5 s, a clock
                // of 20.0 s shows 7.5. The frame was already pushed with the time before this
                // subtraction.
                if (!recognition_->exerciseStarted()) {
                    shownTime_ = -1.0f;
                } else if (!recognition_->toolsReady()) {
                    startOffset_ = shownTime_;
                    shownTime_ = 0.0f;
                } else {
                    shownTime_ -= startOffset_;
                }

                if (result.pathRight > 0.0f || result.pathLeft > 0.0f ||
                    isSuccessCode(result.eventCode)) {
                    finishTask(result);
                    taskFinished = true;
                    break;
                }
                // The passes after the video's end only collect the last
                // results: they take no frame and add no progress.
                int value = 0;
                if (!frame.empty() && progress.advance(frames, &value))
                    writeTrayMessage(value, false);

                if (!Opt.VIDEO_MODE && !isTimeLimitCode(messageCode_))
                    composeFrame(frame, kRunningScreen, overlay);
                if (isMessageCode(Opt.TYPE_TASK, result.eventCode))
                    messageCode_ = result.eventCode;
                if (recordingOk_ && !Opt.VIDEO_MODE)
                    recordDebugFrame(frame, writer);
                // messageCode_ outlives the pass, so once a time limit is reached a live run keeps
                // showing the error screen until it is stopped, while a video analysis leaves the
                // loop.
                if (isTimeLimitCode(messageCode_)) {
                    if (Opt.VIDEO_MODE)
                        break;
                    composeFrame(frame, kErrorScreen);
                }
            }

            // The pass is charged its measured time plus a fixed allowance, and only what is left
            // of passMs is slept.
            const int e = static_cast<int>(passTimer.elapsed() + pacing_.passAllowanceMs);
            if (e < pacing_.passMs)
                sleepMs(pacing_.passMs - e);
            // Single sleeps are inexact, so every tenth pass (frames 9, 19, ...) also waits out
            // what remains of the budget for ten; when they ran over, there is no wait.
            if (frames % 10 == 9) {
                sleepMs(pacing_.tenPassesMs - tenTimer.elapsed());
                tenTimer.start();
            }
            ++frames;
            videoClock += file ? 1.0f / std::max(1, sources_.videoRate()) : e / 1000.0f;
            if (Opt.DRAW_FPS)
                captureFps.tick();
        }

        writeTrayMessage(progress.endNumber(messageCode_), true);
        const qint64 seconds = loopTimer.elapsed() / 1000;
        // Rounded to the nearest whole rate: 250 frames in 9 s give 27.8, hence 28. A loop shorter
        // than one second, or without frames, takes 30, which also avoids a division by zero.
        averageRate = seconds >= 1 && frames > 0
                          ? static_cast<int>(std::floor(double(frames) / seconds + 0.5))
                          : 30;
        writeVectorLog();
        if (!Opt.OFFLINE && service_)
            service_->stopRun(clientNumber(), runId_);
    }

    // The exchange clears the request so that it cannot reach the next run, and taskFinished keeps
    // a task from being reported twice.
    if (finishRequested_.exchange(false) && !taskFinished)
        finishTask(result);

    if (Opt.VIDEO_MODE) {
        ended_ = true;
    } else {
        if (frame.empty())
            frame = lastFrame;
        int extra = 0;
        while (!stopRequested_) {
            // The recording gets a fixed number of extra frames and is then closed, while the
            // screen stays up until the stop.
            if (recordingOk_ && extra < kExtraResultFrames && !frame.empty()) {
                recordDebugFrame(frame, writer);
                if (++extra == kExtraResultFrames) {
                    // Without the frame counters the average is 0: the run's
                    // own rate keeps the recording playable.
                    const int rate = captureFps.takeAverage();
                    writer.stopRecording(rate > 0 ? rate : averageRate);
                    recordingFinished_ = true;
                }
            }
            if (!frame.empty()) {
                if (isTimeLimitCode(messageCode_)) {
                    composeFrame(frame, kErrorScreen);
                } else {
                    composeFrame(frame, kResultScreen);
                    ended_ = true;
                }
            } else if (!isTimeLimitCode(messageCode_)) {
                ended_ = true;
            }
            sleepMs(pacing_.endScreenMs);
        }
    }

    // Also covers runs that end before the extra frames are complete, and video analyses, which
    // skip that loop.
    writer.stopRecording(averageRate);
    recordingFinished_ = true;
    if (recognition_)
        recognition_->requestStop();
    // Set last, because start() accepts a new run from here on; its join then waits until the
    // writer and the tray answerer of this run are destroyed.
    finished_ = true;
}

// Appends one line per pushed frame, its index and the loop's milliseconds, such as "12 : 431".
// The list is cleared even when the file does not open, so the next run counts from 0.
void Video_thread::writeVectorLog() {
    QFile file(logPath("log_vector.txt"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        for (size_t i = 0; i < frameTimes_.size(); ++i)
            file.write(QByteArray::number(qulonglong(i)) + " : " +
                       QByteArray::number(frameTimes_[i]) + '\n');
    }
    frameTimes_.clear();
}

// Sends the statistics and stops the run at the service unless offline, then fills the summary and
// writes the tray's final message. The lock covers the summary alone, so a slow service call does
// not block resultSummary().
void Video_thread::finishTask(const ServerResult& result) {
    const QByteArray statistics = statisticString(Opt.TYPE_TASK, result);
    if (!Opt.OFFLINE && service_) {
        service_->putStatistic(clientNumber(), runId_, statistics);
        service_->stopRun(clientNumber(), runId_);
    }
    {
        std::lock_guard<std::mutex> lock(summaryMutex_);
        fillResultSummary(summary_, result);
    }
    // A scratch picture: drawReport needs one to draw on, but just the text it leaves in the
    // buffer is used afterwards.
    cv::Mat image(720, 1280, CV_8UC3, cv::Scalar::all(0));
    char report[vc::kReportTextSize] = {};
    vc::drawReport(image, Opt.TYPE_TASK, FrameRecord{}, result, report);
    const QByteArray text(report);
    writeTrayMessage(100, true, &text);
}

// A printing function that has been set takes precedence over the print object; with neither,
// nothing happens.
void Video_thread::printResults() {
    if (printer_)
        printer_(resultSummary());
    else if (print_)
        print_->printResults(resultSummary());
}
