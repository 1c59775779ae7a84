#pragma once

#include <opencv2/core.hpp>

#include <memory>
#include <string>

// One opened camera or video file, as the capture reads it: the calls of the
// image library's video capture that the client uses. Tests feed frames
// through a source of their own.
class CaptureSource {
public:
    virtual ~CaptureSource() = default;

    virtual bool isOpened() const = 0;
    // The next frame; false and an empty frame at the end. May throw the
    // image library's exception on a damaged file.
    virtual bool read(cv::Mat& frame) = 0;
    virtual double get(int property) const = 0;
    virtual bool set(int property, double value) = 0;
    virtual void release() = 0;
};

// Opens the client's sources: video files by name and cameras by index.
class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;

    // `name` is passed whole, a "file:" prefix included.
    virtual std::unique_ptr<CaptureSource> openFile(const std::string& name) = 0;
    virtual std::unique_ptr<CaptureSource> openCamera(int index) = 0;
};

// Files through FFmpeg, cameras through V4L2.
std::shared_ptr<CaptureBackend> openCvCaptureBackend();
