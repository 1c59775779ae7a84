/*
 * Opens the run's video file or cameras and delivers frames from them in the shape the client
 * works with. openCapture() comes first and records what kind of source it is; grabFrame() then
 * reads and reshapes, and frameAvailable() decides whether the run goes on. With two cameras,
 * readPreviews() serves both until selectCamera() notes the choice and useSelectedCamera() carries
 * it out. From then on capture_ is the one source in use, and the source marker tells live cameras
 * from files.
 */
#include "client/threads/capture_sources.h"

#include "client/threads/recog_thread.h"
#include "client/threads/run_error_file.h"

#include <QDir>
#include <QFile>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <chrono>
#include <thread>

namespace {

// A request is not a guarantee: the driver may settle on another size, which is why openCapture()
// reads the size back with sizeOf().
void request(CaptureSource& capture, int width, int height) {
    capture.set(cv::CAP_PROP_FRAME_WIDTH, width);
    capture.set(cv::CAP_PROP_FRAME_HEIGHT, height);
    capture.set(cv::CAP_PROP_FPS, 30);
}

cv::Size sizeOf(const CaptureSource& capture) {
    return cv::Size(static_cast<int>(capture.get(cv::CAP_PROP_FRAME_WIDTH)),
                    static_cast<int>(capture.get(cv::CAP_PROP_FRAME_HEIGHT)));
}

}  // namespace

CaptureSources::CaptureSources(std::shared_ptr<CaptureBackend> backend)
    : backend_(std::move(backend)) {}

CaptureSources::~CaptureSources() { releaseAll(); }

// Opens and closes the log for each line, so what was written before a crash in the next call is
// already in the file. If the log cannot be opened, the line is dropped and the run goes on.
void CaptureSources::trace(const char* line) const {
    QFile file(QDir(logFolder_).filePath(QStringLiteral("log_client.txt")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        file.write(QByteArray(line) + '\n');
}

void CaptureSources::releaseAll() {
    if (capture_)
        capture_->release();
    if (second_)
        second_->release();
    capture_.reset();
    second_.reset();
}

bool CaptureSources::isOpened() const { return capture_ && capture_->isOpened(); }

cv::Size CaptureSources::openCapture(const TaskSettings& settings, int* cameraChoice) {
    // Frees the devices of an earlier run first, as a camera still held could refuse to open
    // again.
    releaseAll();
    grayLine_ = settings.GRAY_LINE;
    videoMode_ = settings.VIDEO_MODE;
    if (cameraChoice)
        *cameraChoice = 1;
    trace("if (Opt.CAMERA[0] == 'f' && Opt.CAMERA[4] == ':')");
    if (settings.cameraIsFile()) {
        trace("capture = new cv::VideoCapture(Opt.CAMERA);");
        capture_ = backend_->openFile(settings.CAMERA.toStdString());
        videoRate_ = static_cast<int>(capture_->get(cv::CAP_PROP_FPS));
        frameCount_ = static_cast<int>(capture_->get(cv::CAP_PROP_FRAME_COUNT));
        liveCamera_ = false;
        sourceMarker_ = kFileMarker;
        trace(
            "if (Opt.CAMERA[strlen(Opt.CAMERA) - 16] == '!') NEWVIDEO = true; else NEWVIDEO = "
            "false;");
        ownRecording_ = settings.CAMERA.contains('!');
    } else {
        frameCount_ = kCameraFrameCount;
        sourceMarker_ = kCameraMarker;
        ownRecording_ = false;
        trace("capture = new cv::VideoCapture(0);");
        capture_ = backend_->openCamera(0);
        liveCamera_ = true;
        trace("capture->set( CV_CAP_PROP_FRAME_WIDTH, 1280);");
        request(*capture_, 1280, 720);
        trace("if ( capture->isOpened() )");
        if (capture_->isOpened()) {
            trace("int x1 = (int)capture->get( CV_CAP_PROP_FRAME_WIDTH );");
            cv::Size first = sizeOf(*capture_);
            // A camera that answers 1280 wide but not 720 high, such as 1280x960, is switched to
            // 640x480; shaped() can later scale its frames to 1280x720.
            if (first.width == 1280 && first.height != 720) {
                trace("capture->set(CV_CAP_PROP_FRAME_WIDTH, 640);");
                request(*capture_, 640, 480);
            }
            trace("capture2 = new cv::VideoCapture(1);");
            second_ = backend_->openCamera(1);
            trace("if ( capture2->isOpened() )");
            cv::Size other;
            if (second_->isOpened()) {
                trace("capture2->set( CV_CAP_PROP_FRAME_WIDTH, 1280);");
                request(*second_, 1280, 720);
                // A choice already made by the trainee is not overruled by finding a second
                // camera.
                if (!chosen && cameraChoice)
                    *cameraChoice = 2;
                trace("int x1 = (int)capture->get(CV_CAP_PROP_FRAME_WIDTH);");
                // Read again because the fallback above may have changed the first camera's size
                // since.
                first = sizeOf(*capture_);
                other = sizeOf(*second_);
                trace("if ( y2 != 720 && x2 == 1280)");
                if (other.height != 720 && other.width == 1280) {
                    trace("capture2->set( CV_CAP_PROP_FRAME_WIDTH, 640);");
                    request(*second_, 640, 480);
                    trace("x2 = (int)capture2->get( CV_CAP_PROP_FRAME_WIDTH);");
                    other = sizeOf(*second_);
                }
            }
            trace("if ( x2 > x1 || ( x2 == x1 && y2 < y1 ))");
            // Reports the second camera's size if it is wider, or as wide but lower: 1280x720 wins
            // over 1280x960. If it did not open, its size is still 0x0 and the first camera's is
            // used.
            if (other.width > first.width ||
                (other.width == first.width && other.height < first.height))
                return other;
        }
    }
    trace("if ( !capture )");
    if (!isOpened())
        return cv::Size(0, 0);
    cv::Size size = sizeOf(*capture_);
    if (ownRecording_)
        size.height -= 2 * kBandRows;
    return size;
}

// Reads one frame and turns an exception into a closed source with an empty image, after logging
// it. grabFrame() relies on the closing to tell a broken stream from a read that just brought no
// frame.
bool CaptureSources::guardedRead(CaptureSource& source, cv::Mat& raw) {
    try {
        return source.read(raw);
    } catch (const std::exception& e) {
        const QString message = QString::fromLocal8Bit(e.what()).trimmed();
        trace(("capture read failed: " + message.simplified().toLocal8Bit()).constData());
        writeErrorFile(workFolder_, "capture stream", message);
        source.release();
        raw.release();
        return false;
    }
}

// Brings a raw image into the working shape. Plain sources are passed on, with 640-wide images
// enlarged; own recordings and gray-line runs lose kBandRows rows at top and bottom. An image too
// low for that cut gives an empty frame.
cv::Mat CaptureSources::shaped(const cv::Mat& raw) const {
    cv::Mat frame;
    if (!ownRecording_ && !grayLine_) {
        if (raw.cols == 640)
            cv::resize(raw, frame, cv::Size(1280, 720), 0, 0, cv::INTER_LINEAR);
        else
            frame = raw;
    } else if (raw.rows > 2 * kBandRows) {
        frame = raw(cv::Rect(0, kBandRows, raw.cols, raw.rows - 2 * kBandRows)).clone();
    }
    if (!videoMode_ && !frame.empty() && announced_.area() > 0 && frame.size() != announced_) {
        cv::Mat fitted;
        cv::resize(frame, fitted, announced_, 0, 0, cv::INTER_LINEAR);
        frame = fitted;
    }
    return frame;
}

// True means the call is settled, with a frame or, if `frame` is empty, at the end of the source.
// False means a live camera had nothing yet: the miss is counted, 10 ms pass, and the caller
// should try again. For a file, an empty read is the end.
bool CaptureSources::grabFrame(cv::Mat& frame, int& emptyFrames) {
    if (!isOpened())
        return true;
    cv::Mat raw;  // a fresh buffer per read: frames handed on are never overwritten
    const bool live = sourceMarker_ == kCameraMarker;
    const bool failed = !guardedRead(*capture_, raw) && !capture_->isOpened();
    if (failed) {
        frame.release();
        return true;
    }
    if (raw.empty()) {
        if (live) {
            ++emptyFrames;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return false;
        }
        frame.release();
        return true;
    }
    frame = shaped(raw);
    return true;
}

// True does not promise a picture: after the last frame it stays true while the recognition has
// pending work, so that work can finish.
bool CaptureSources::frameAvailable(const cv::Mat& frame, recogThread* recognition) {
    if (!frame.empty() && (sourceMarker_ == kCameraMarker || sourceMarker_ > 300))
        return true;
    if (frame.empty()) {
        if (isOpened())
            capture_->release();
        if (!recognition || !recognition->hasPendingWork())
            return false;
    }
    // The marker is lowered right after this, so frame dropping is switched off once and not at
    // each later frame.
    if (sourceMarker_ == 300 && recognition)
        recognition->disableFrameDropping();
    if (sourceMarker_ > 0)
        --sourceMarker_;
    return true;
}

bool CaptureSources::hasSecondCamera() const { return second_ && second_->isOpened(); }

bool CaptureSources::readPreviews(cv::Mat& first, cv::Mat& second) {
    if (!isOpened() || !hasSecondCamera())
        return false;
    // Two separate statements, so the second camera is read even when the first fails.
    const bool a = guardedRead(*capture_, first);
    const bool b = guardedRead(*second_, second);
    return a && b && !first.empty() && !second.empty();
}

void CaptureSources::selectCamera(int index) {
    selectedCamera = index;
    chosen = true;
    choosing = 0;
}

// Index 0 keeps the first camera and closes the second; another index puts the second in its
// place. Either way second_ ends up empty and hasSecondCamera() turns false.
void CaptureSources::useSelectedCamera() {
    if (selectedCamera == 0) {
        if (second_)
            second_->release();
        second_.reset();
    } else {
        if (capture_)
            capture_->release();
        capture_ = std::move(second_);
    }
}
