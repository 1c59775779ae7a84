#pragma once

#include "client/core/task_settings.h"
#include "client/threads/capture_source.h"

#include <QString>
#include <opencv2/core.hpp>

#include <atomic>
#include <memory>

class recogThread;

// Where the capture thread's frames come from: a video file named by the
// settings' CAMERA ("file:" and a path), the first camera, or the second one
// when two are connected and the user or the service picks it. Opening runs
// on the main window's thread when a task begins; reading, on the capture
// thread. Each opening step leaves a trace line in log_client.txt.
class CaptureSources {
public:
    static constexpr int kCameraFrameCount = 300;
    static constexpr int kCameraMarker = -1;
    static constexpr int kFileMarker = 301;
    // A camera that gives more empty frames than this in one run ends it.
    static constexpr int kMaxEmptyFrames = 30;
    // Rows cut off at the top and at the bottom of the client's own
    // recordings and with GRAY_LINE.
    static constexpr int kBandRows = 40;

    explicit CaptureSources(std::shared_ptr<CaptureBackend> backend = openCvCaptureBackend());
    ~CaptureSources();

    void setBackend(std::shared_ptr<CaptureBackend> backend) { backend_ = std::move(backend); }
    // log_client.txt goes here.
    void setLogFolder(const QString& folder) { logFolder_ = folder; }
    // error.txt goes here (the working folder).
    void setWorkFolder(const QString& folder) { workFolder_ = folder; }

    // Opens the source (releasing any earlier one) and returns the size of
    // the frames the run will see, or 0 x 0 when nothing could be opened.
    // `cameraChoice` becomes 2 when two cameras wait for a pick, else 1.
    cv::Size openCapture(const TaskSettings& settings, int* cameraChoice);

    // The size the screens are laid out for (from the main window). Frames
    // that are shown are brought to it, so a camera of another size than the
    // one announced never writes past the screen's frame area.
    void setAnnouncedSize(const cv::Size& size) { announced_ = size; }

    // One frame into `frame`, a picture of its own. False only for an empty
    // camera frame, counted in `emptyFrames`. At the end of a video, or when
    // a read fails, `frame` becomes empty; a closed capture leaves it as it is.
    bool grabFrame(cv::Mat& frame, int& emptyFrames);
    // False once the video has ended and the recognition thread has nothing
    // left to do, so the run goes on until every frame has been analysed.
    bool frameAvailable(const cv::Mat& frame, recogThread* recognition);

    // Camera choice between two cameras.
    bool hasSecondCamera() const;
    // One frame of each camera for the choice screen; false when either is
    // missing.
    bool readPreviews(cv::Mat& first, cv::Mat& second);
    // Main window: the user clicked a preview.
    void selectCamera(int index);
    // Keeps the selected camera and lets the other go.
    void useSelectedCamera();

    std::atomic<int> choosing{0};
    std::atomic<bool> chosen{false};
    std::atomic<int> selectedCamera{0};

    bool isOpened() const;
    bool liveCamera() const { return liveCamera_; }
    bool ownRecording() const { return ownRecording_; }
    int frameCount() const { return frameCount_; }
    int videoRate() const { return videoRate_; }
    int sourceMarker() const { return sourceMarker_; }

private:
    void trace(const char* line) const;
    void releaseAll();
    // A read that throws ends the source as its end would.
    bool guardedRead(CaptureSource& source, cv::Mat& raw);
    cv::Mat shaped(const cv::Mat& raw) const;

    std::shared_ptr<CaptureBackend> backend_;
    QString logFolder_;
    QString workFolder_ = QStringLiteral(".");
    std::unique_ptr<CaptureSource> capture_;
    std::unique_ptr<CaptureSource> second_;
    bool liveCamera_ = false;
    bool ownRecording_ = false;
    bool grayLine_ = false;
    bool videoMode_ = false;
    int frameCount_ = 0;
    int videoRate_ = 30;
    int sourceMarker_ = kFileMarker;
    cv::Size announced_;
};
