/*
 * Plays cameras and video files from memory. FakeCaptureBackend looks up a maker by file name or
 * camera index, notes the request and returns what the maker builds, or a source that is closed
 * from the start. FakeCaptureSource then numbers its reads from zero, and that number drives the
 * generator, the end, the empty frames and the exception. Makers are registered without taking the
 * mutex, so add them before other threads open sources.
 */
#include "tests/support/fake_capture.h"

#include <opencv2/videoio.hpp>

#include <algorithm>

FakeCaptureSource::FakeCaptureSource(Generator generator, int frames, cv::Size size, double fps)
    : generator_(std::move(generator)),
      frames_(frames),
      size_(size),
      requested_(size),
      fps_(fps),
      reportedCount_(frames) {}

void FakeCaptureSource::throwAt(int index, std::string message) {
    throwAt_ = index;
    message_ = std::move(message);
}

bool FakeCaptureSource::read(cv::Mat& frame) {
    // Failed and throwing reads advance the count too, so after a throw at index 2 the next read
    // asks for index 3.
    const int index = reads_++;
    // With 3 frames, indexes 0 to 2 are delivered and index 3 fails. A negative limit switches its
    // check off. This comes before the throw, so an exception set past the end never fires.
    if (!open_ || (frames_ >= 0 && index >= frames_) || (emptyFrom_ >= 0 && index >= emptyFrom_)) {
        frame.release();
        return false;
    }
    if (index == throwAt_)
        throw cv::Exception(cv::Error::StsAssert, message_, "read", __FILE__, __LINE__);
    frame = generator_(index);
    // A frame of another size is cropped or padded with black from the top left corner, not
    // scaled, so its first pixel and the number in it survive.
    if (frame.size() != size_) {
        cv::Mat sized(size_, CV_8UC3, cv::Scalar::all(0));
        frame(cv::Rect(0, 0, std::min(frame.cols, size_.width), std::min(frame.rows, size_.height)))
            .copyTo(sized(cv::Rect(0, 0, std::min(frame.cols, size_.width),
                                   std::min(frame.rows, size_.height))));
        frame = sized;
    }
    return true;
}

double FakeCaptureSource::get(int property) const {
    switch (property) {
    case cv::CAP_PROP_FRAME_WIDTH: return size_.width;
    case cv::CAP_PROP_FRAME_HEIGHT: return size_.height;
    case cv::CAP_PROP_FPS: return fps_;
    case cv::CAP_PROP_FRAME_COUNT: return reportedCount_;
    default: return 0.0;
    }
}

// True means that the property is known, not that the size changed; callers must read it back.
// With 1280x720 offered and 640x480 current, setting the width gives an unoffered 1280x480 and
// changes nothing; the height then completes the match.
bool FakeCaptureSource::set(int property, double value) {
    if (property == cv::CAP_PROP_FRAME_WIDTH)
        requested_.width = static_cast<int>(value);
    else if (property == cv::CAP_PROP_FRAME_HEIGHT)
        requested_.height = static_cast<int>(value);
    else
        return false;
    // A camera takes a size once both sides of it have been asked for.
    if (std::find(offered_.begin(), offered_.end(), requested_) != offered_.end())
        size_ = requested_;
    return true;
}

namespace {

class ClosedSource : public CaptureSource {
public:
    bool isOpened() const override { return false; }
    bool read(cv::Mat& frame) override {
        frame.release();
        return false;
    }
    double get(int) const override { return 0.0; }
    bool set(int, double) override { return false; }
    void release() override {}
};

}  // namespace

std::unique_ptr<CaptureSource> FakeCaptureBackend::openFile(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    opened_.push_back(name);
    auto it = files_.find(name);
    // The maker runs anew for each opening and under the mutex, so it must not call back into this
    // backend.
    return it != files_.end() ? it->second() : std::make_unique<ClosedSource>();
}

std::unique_ptr<CaptureSource> FakeCaptureBackend::openCamera(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    opened_.push_back("camera " + std::to_string(index));
    auto it = cameras_.find(index);
    return it != cameras_.end() ? it->second() : std::make_unique<ClosedSource>();
}

std::vector<std::string> FakeCaptureBackend::opened() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return opened_;
}

cv::Mat numberedFrame(cv::Size size, int index) {
    cv::Mat frame(size, CV_8UC3, cv::Scalar(90, 120, 150));
    // Index 300 is stored as blue 44 and green 1, and read back as 44 | 256. Only 16 bits fit, so
    // 65536 reads as 0.
    frame.at<cv::Vec3b>(0, 0) =
        cv::Vec3b(static_cast<uchar>(index & 0xff), static_cast<uchar>((index >> 8) & 0xff), 0);
    return frame;
}

int frameNumberOf(const cv::Mat& frame) {
    const cv::Vec3b p = frame.at<cv::Vec3b>(0, 0);
    return p[0] | (p[1] << 8);
}
