#pragma once

#include "client/core/key_value_file.h"
#include "client/core/result_summary.h"
#include "client/core/task_settings.h"
#include "client/core/tray_message.h"
#include "client/gui/screen_layout.h"
#include "client/threads/capture_sources.h"
#include "client/threads/fps_counter.h"
#include "visioncore/records.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QRect>
#include <QString>
#include <opencv2/core.hpp>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class DisplaySink;
class InterfacePainter;
class PrintInterface;
class WebServiceClient;
class Write_video_thread;
class recogThread;

// The client's capture, display, recording and reporting thread. Its run is
// one training run: it reads frames, hands each to the recognition thread and
// takes back the results with events, keeps the run's clock, paces the loop,
// composes the screen and hands it to the display, records the run, reacts
// to the event codes, finishes the task, writes tray.mes and the run's logs,
// and at the end shows the result or error screen until it is told to stop.
//
// The main window sets the task up, starts each run with start() and stops
// it with requestStop(); the flags between the two threads are atomic.
class Video_thread : public QObject {
    Q_OBJECT

public:
    enum Mode {
        kRunningScreen = 0,
        kResultScreen = 1,
        kErrorScreen = 2,
        kPracticeScreen = 3,
        kPauseScreen = 4,
        kCameraChoiceScreen = 10,
    };

    // The loop's pace and waits. The defaults are the client's; tests run
    // the same loop at a faster pace.
    struct Pacing {
        int passMs = 33;  // one pass at least, counting the allowance below
        double passAllowanceMs = 14.4;
        int tenPassesMs = 330;  // ten passes at least
        int bannerMs = 10000;   // "TIME IS OUT" stays up this long
        int pauseStepMs = 500;
        qint64 pauseLimitMs = 3600000;  // a longer pause ends the run
        int choiceStepMs = 33;          // camera choice screen
        int endScreenMs = 33;           // result or error screen after the run
        // A video analysis answers the tray's check this often, also while
        // the loop is held by a service call.
        int trayAnswerMs = 25;
    };

    static constexpr int kExtraRecordedRows = 80;
    static constexpr int kExtraResultFrames = 75;
    static constexpr int kCheckedWidthFrames = 10;
    static inline const char* const kRecordingName = "video_orvel!zeth_client.avi";
    static inline const char* const kResultImageName = "image_orvelzeth_client.jpg";

    explicit Video_thread(QObject* parent = nullptr);
    // Stops a run under way and waits for its thread.
    ~Video_thread() override;

    // Main window, when the task begins. The texts must outlive the thread
    // object; icons are print, statistics and save (8-bit, 3 channels).
    void setupTask(const TaskSettings& settings, const KeyValueFile* langTexts,
                   const KeyValueFile* targetTexts, const std::array<cv::Mat, 3>& icons,
                   const QJsonObject& target, const QJsonArray& statistics,
                   const QJsonObject& endInfo);
    void setFrameSize(int width, int height);
    // Opens the source of the settings (Opt.CAMERA); 0 x 0 when none opens.
    cv::Size openCapture(int* cameraChoice);
    void selectCamera(int index) { sources_.selectCamera(index); }
    void setRecogThread(recogThread* recognition) { recognition_ = recognition; }
    void setWebServiceClient(WebServiceClient* client) { service_ = client; }
    void setRunId(const QByteArray& runId) { runId_ = runId; }
    void setLogFolder(const QString& folder);
    // tray.mes and error.txt go here (the working folder, the current one by
    // default).
    void setWorkFolder(const QString& folder);
    void setCaptureBackend(std::shared_ptr<CaptureBackend> backend) {
        sources_.setBackend(std::move(backend));
    }
    void setPacing(const Pacing& pacing) { pacing_ = pacing; }
    // Said by the information line in place of "OK" (the service did not
    // answer the start-up); before a run starts.
    void setServiceNotice(const QByteArray& notice) { serviceNotice_ = notice; }
    // The display the screens go to; the background is drawn at once.
    void attachWindow(DisplaySink* display);

    // Hit areas, in the painter's coordinates (run buttons in the canvas,
    // the others in the frame): 0 cancel, 1 EXIT, 2 print, 3 stop and save,
    // 4 save, 5 and 6 camera previews, 7 ONCE_MORE, 8 statistics, 9 pause,
    // 10 continue, 11 finish, 12 resume (the pause screen's, in the frame).
    QRect buttonRect(int index) const;
    // Where the pause, error and practice screens write the captions of the
    // buttons they draw (0 cancel, 3 stop and save, 12 resume), in the
    // frame; an empty rectangle for the others.
    QRect captionRect(int index) const;
    // The screen last composed (a Mode); -1 before the first.
    int shownScreen() const { return shownScreen_; }
    bool cameraChoiceRects(QRect* first, QRect* second) const;
    // Where the canvas and the frame in it lie on the screen.
    ScreenLayout layout() const;

    // Main window, during a run.
    void start();
    void requestStop() { stopRequested_ = true; }
    // Sleeps 100 ms, then tells whether the run has ended.
    bool waitStopped();
    bool isFinished() const { return finished_; }
    bool isEnded() const { return ended_; }
    void clearEnded() { ended_ = false; }
    void setPaused(bool paused) { paused_ = paused; }
    bool isPaused() const { return paused_; }
    // The capture thread waits in a pause.
    bool isInPause() const { return inPause_; }
    // The run's recording is closed and complete (after its extra frames).
    bool recordingFinished() const { return recordingFinished_; }
    void requestFinish() { finishRequested_ = true; }
    bool recordingOk() const { return recordingOk_; }
    bool cameraSupported() const { return cameraSupported_; }
    // The result-sheet values of the last finished task.
    ResultSummary resultSummary() const;
    // Hands the result-sheet values to the print object (main window's
    // thread: it shows the print dialog). A printer set here takes its place.
    void printResults();
    using Printer = std::function<void(const ResultSummary&)>;
    void setPrinter(Printer printer) { printer_ = std::move(printer); }
    int messageCode() const { return messageCode_; }
    bool resultImageSaved() const { return resultImageSaved_; }

    // Parts of the run, public for the tests that pin them.
    void finishTask(const ServerResult& result);
    void composeFrame(cv::Mat& frame, int mode, const cv::Mat& overlay = cv::Mat());
    cv::Mat recordedFrame(const cv::Mat& frame);
    void writeTrayMessage(int number, bool end, const QByteArray* report = nullptr);
    TrayMessageWriter& trayWriter() { return tray_; }

signals:
    // A failure for the window's thread to show in its error box.
    void failure(const QString& text);

public slots:
    void TimerOutOfTimeOFF();
    void setPauseButtonHover() { pauseHovered_ = true; }
    void setFinishButtonHover() { finishHovered_ = true; }
    void setCancelButtonHover() { cancelHovered_ = true; }
    void setNoHover();

private:
    void run();
    void chooseCamera(int intervalMs);
    // False when the service refused the end of the pause.
    bool waitInPause(const cv::Mat& frame);
    void recordDebugFrame(const cv::Mat& frame, Write_video_thread& writer);
    void showTimeOut();
    void drawInformationLine();
    void drawRunButtons();
    void drawPainterScreen(cv::Mat& frame, int mode);
    void drawCameraChoice(cv::Mat& frame);
    void present(const cv::Mat& image, int x, int y);
    void blitCanvas();
    void paintBackground();
    void writeVectorLog();
    float shownSeconds() const { return shownTime_ > 0.0f ? shownTime_ : 0.0f; }
    // The information line's MES text.
    QByteArray informationMessage() const;
    int clientNumber() const;
    QString logPath(const char* name) const;

    // Set up by the main window.
    TaskSettings Opt;
    const KeyValueFile* langTexts_ = nullptr;
    const KeyValueFile* targetTexts_ = nullptr;
    std::array<cv::Mat, 3> icons_;
    std::array<cv::Mat, 3> iconMasks_;
    std::unique_ptr<InterfacePainter> painter_;
    std::unique_ptr<PrintInterface> print_;
    Printer printer_;
    std::array<cv::Mat, 6> buttons_;  // cancel, pause, finish; each plain then hovered
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    float targetTime_ = 0.0f;
    recogThread* recognition_ = nullptr;
    WebServiceClient* service_ = nullptr;
    QByteArray runId_;
    QString logFolder_;
    QString workFolder_ = QStringLiteral(".");
    QByteArray serviceNotice_;
    Pacing pacing_;
    CaptureSources sources_;
    std::atomic<DisplaySink*> display_{nullptr};

    // Between the threads.
    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> finished_{true};
    std::atomic<bool> ended_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> inPause_{false};
    std::atomic<bool> recordingFinished_{false};
    std::atomic<bool> finishRequested_{false};
    std::atomic<bool> cameraSupported_{true};
    std::atomic<bool> recordingOk_{true};
    std::atomic<bool> pauseHovered_{false};
    std::atomic<bool> finishHovered_{false};
    std::atomic<bool> cancelHovered_{false};
    std::atomic<bool> timeOutShown_{false};
    std::atomic<bool> choiceShown_{false};
    std::atomic<bool> resultImageSaved_{false};
    std::atomic<int> messageCode_{0};
    std::atomic<int> shownScreen_{-1};
    mutable std::mutex summaryMutex_;
    ResultSummary summary_;
    mutable std::mutex choiceMutex_;
    QRect previews_[2];

    // The capture thread's own.
    FpsCounter captureFps;
    FpsCounter recognitionFps;
    TrayMessageWriter tray_;
    cv::Mat canvas_;
    cv::Mat banner_;      // the "TIME IS OUT" screen while it is up
    cv::Mat bannerText_;  // its pixels that are not the grey background
    int backgroundRepaints_ = 0;
    float shownTime_ = 0.0f;
    float startOffset_ = 0.0f;
    QElapsedTimer startTime_;  // since the run began, less its pauses
    qint64 pausedMs_ = 0;
    QElapsedTimer bannerTimer_;
    std::vector<int> frameTimes_;
};
