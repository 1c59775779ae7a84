#pragma once

// A synthetic exercise frame built from layers drawn in the order they were
// added, over a uniform background, with optional mild sensor noise. Each layer
// keeps the parameters it was drawn from, so a test knows the truth of every
// object in the frame.

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace scenes {

constexpr int kFrameWidth = 854;
constexpr int kFrameHeight = 480;
constexpr double kFramesPerSecond = 30.0;

// The grey that every instrument recipe is tuned against: bright enough to
// read as "past the tip" (> 128) and above the shaft threshold.
const cv::Scalar kBackground(190, 190, 190);

// One object (or group of objects) of a scene.
class Layer {
public:
    virtual ~Layer() = default;
    virtual void draw(cv::Mat& frame) const = 0;
};

class Scene {
public:
    explicit Scene(cv::Size size = cv::Size(kFrameWidth, kFrameHeight),
                   cv::Scalar background = kBackground);

    Scene(Scene&&) = default;
    Scene& operator=(Scene&&) = default;

    cv::Size size() const { return size_; }
    cv::Scalar background() const { return background_; }

    void setBackground(cv::Scalar bgr) { background_ = bgr; }

    // Gaussian noise of standard deviation sigma grey levels on every channel,
    // from a fixed seed so that a frame renders the same every time.
    void setNoise(double sigma, std::uint64_t seed = 1);

    // Adds a layer on top of those already there and returns it, so the caller
    // can keep a typed pointer for the truth.
    template <class L>
    L& add(std::unique_ptr<L> layer) {
        L& ref = *layer;
        layers_.push_back(std::move(layer));
        return ref;
    }

    const std::vector<std::unique_ptr<Layer>>& layers() const { return layers_; }

    // All layers of a given type, in drawing order.
    template <class L>
    std::vector<const L*> layersOf() const {
        std::vector<const L*> out;
        for (const auto& l : layers_)
            if (const L* typed = dynamic_cast<const L*>(l.get()))
                out.push_back(typed);
        return out;
    }

    // An 8-bit BGR frame of size().
    cv::Mat render() const;

private:
    cv::Size size_;
    cv::Scalar background_;
    double noiseSigma_ = 0.0;
    std::uint64_t noiseSeed_ = 1;
    std::vector<std::unique_ptr<Layer>> layers_;
};

// Adds zero-mean Gaussian noise to an 8-bit image in place, saturating.
void addNoise(cv::Mat& image, double sigma, std::uint64_t seed);

// Fills a convex polygon blended by its exact pixel coverage (drawn at 4x and
// averaged down), so that its edges lie where its corners say. OpenCV's own
// anti-aliased fill widens a shape by about half a pixel on every side.
void fillPolygonCovered(cv::Mat& image, const std::vector<cv::Point2f>& corners, cv::Scalar value);
template <size_t N>
void fillPolygonCovered(cv::Mat& image, const std::array<cv::Point2f, N>& corners,
                        cv::Scalar value) {
    fillPolygonCovered(image, std::vector<cv::Point2f>(corners.begin(), corners.end()), value);
}

// Time of frame i of a sequence at 30 frames per second.
inline float frameTime(int i) { return static_cast<float>(i / kFramesPerSecond); }

}  // namespace scenes
