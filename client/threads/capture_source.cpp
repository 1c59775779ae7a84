/*
 * Implements the capture interfaces on OpenCV's VideoCapture. The back end creates one wrapper per
 * source, opening files through FFmpeg and cameras through V4L2, and the wrapper passes the calls
 * straight on. Opening does not report failure by itself: callers get an object either way and
 * have to ask isOpened().
 */
#include "client/threads/capture_source.h"

#include <opencv2/videoio.hpp>

namespace {

class OpenCvCapture : public CaptureSource {
public:
    OpenCvCapture(const std::string& name, int api) {
        open([&] { capture_.open(name, api); });
    }
    OpenCvCapture(int index, int api) {
        open([&] { capture_.open(index, api); });
    }

    bool isOpened() const override { return capture_.isOpened(); }
    bool read(cv::Mat& frame) override { return capture_.read(frame); }
    double get(int property) const override { return capture_.get(property); }
    bool set(int property, double value) override { return capture_.set(property, value); }
    void release() override { capture_.release(); }

private:
    // A source that cannot be opened is a closed capture, whatever the back
    // end thought of it.
    template <class Open>
    void open(Open&& how) {
        try {
            how();
        } catch (const cv::Exception&) {
            // Leaves isOpened() false, so an open that threw looks to callers like one that merely
            // failed. Exceptions of other types still pass through.
            capture_.release();
        }
    }

    cv::VideoCapture capture_;
};

class OpenCvBackend : public CaptureBackend {
public:
    std::unique_ptr<CaptureSource> openFile(const std::string& name) override {
        return std::make_unique<OpenCvCapture>(name, cv::CAP_FFMPEG);
    }
    std::unique_ptr<CaptureSource> openCamera(int index) override {
        return std::make_unique<OpenCvCapture>(index, cv::CAP_V4L2);
    }
};

}  // namespace

std::shared_ptr<CaptureBackend> openCvCaptureBackend() { return std::make_shared<OpenCvBackend>(); }
