#pragma once

#include "client/threads/capture_source.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A capture source fed by the test: frames from a generator, the properties a
// camera or a file would report, and a read that can be made to throw.
class FakeCaptureSource : public CaptureSource {
public:
    using Generator = std::function<cv::Mat(int index)>;

    // `frames` frames from `generator`, then the end (a negative count never
    // ends, like a camera).
    FakeCaptureSource(Generator generator, int frames, cv::Size size, double fps = 30.0);

    // A camera: a request for a size it does not offer leaves the size as it is.
    void offerSizes(std::vector<cv::Size> sizes) { offered_ = std::move(sizes); }
    // The read of frame `index` throws the image library's exception.
    void throwAt(int index, std::string message);
    // The frame count the file reports (the generated count by default).
    void reportFrameCount(double count) { reportedCount_ = count; }
    // A camera that delivers empty frames from this read on.
    void emptyFrom(int index) { emptyFrom_ = index; }

    bool isOpened() const override { return open_; }
    bool read(cv::Mat& frame) override;
    double get(int property) const override;
    bool set(int property, double value) override;
    void release() override { open_ = false; }

    int reads() const { return reads_; }

private:
    Generator generator_;
    int frames_;
    cv::Size size_;
    cv::Size requested_;
    double fps_;
    double reportedCount_;
    std::vector<cv::Size> offered_;
    int throwAt_ = -1;
    int emptyFrom_ = -1;
    std::string message_;
    bool open_ = true;
    int reads_ = 0;
};

// Hands out fake sources by file name and camera index; anything not given
// opens as a closed source. Keeps the names it was asked for.
class FakeCaptureBackend : public CaptureBackend {
public:
    using Maker = std::function<std::unique_ptr<CaptureSource>()>;

    void addFile(const std::string& name, Maker maker) { files_[name] = std::move(maker); }
    void addCamera(int index, Maker maker) { cameras_[index] = std::move(maker); }

    std::unique_ptr<CaptureSource> openFile(const std::string& name) override;
    std::unique_ptr<CaptureSource> openCamera(int index) override;

    std::vector<std::string> opened() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Maker> files_;
    std::map<int, Maker> cameras_;
    std::vector<std::string> opened_;
};

// A frame of one colour, with its index written into the first pixel's blue
// and green bytes, so a test can tell frames apart after they went through.
cv::Mat numberedFrame(cv::Size size, int index);
int frameNumberOf(const cv::Mat& frame);
