/*
 * Renders a frame by letting the layers paint over a uniform background in the order they were
 * added, then adding noise if asked. Each render starts from a new image and reseeds the
 * generator, so an unchanged scene gives the same noise again. The two free functions change the
 * image in place and do their sums in a wider type, converting back at the end.
 */
#include "scenes/scene.h"

#include <opencv2/imgproc.hpp>

namespace scenes {

Scene::Scene(cv::Size size, cv::Scalar background) : size_(size), background_(background) {}

void Scene::setNoise(double sigma, std::uint64_t seed) {
    noiseSigma_ = sigma;
    noiseSeed_ = seed;
}

cv::Mat Scene::render() const {
    cv::Mat frame(size_, CV_8UC3, background_);
    for (const auto& layer : layers_)
        layer->draw(frame);
    if (noiseSigma_ > 0.0)
        addNoise(frame, noiseSigma_, noiseSeed_);
    return frame;
}

void addNoise(cv::Mat& image, double sigma, std::uint64_t seed) {
    CV_Assert(image.depth() == CV_8U);
    // Signed, to hold the negative half of the noise; the sum is clamped to 0..255 when converted
    // back.
    cv::Mat noise(image.size(), CV_MAKETYPE(CV_16S, image.channels()));
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, sigma);
    cv::Mat wide;
    image.convertTo(wide, noise.type());
    wide += noise;
    wide.convertTo(image, image.type());
}

void fillPolygonCovered(cv::Mat& image, const std::vector<cv::Point2f>& corners, cv::Scalar value) {
    constexpr int kScale = 4;
    cv::Rect box = cv::boundingRect(corners);
    box = cv::Rect(box.x - 1, box.y - 1, box.width + 2, box.height + 2) &
          cv::Rect(0, 0, image.cols, image.rows);
    if (box.empty())
        return;
    // Corners at 4x, relative to the box, in 1/16 px: pixel j of the fine grid
    // has its centre at (j + 0.5) / 4 - 0.5 of the coarse one.
    constexpr int kShift = 4;
    std::vector<cv::Point> fine;
    // (x + 0.5) * 4 - 0.5 is 4x + 1.5, hence the 1.5: a corner at 2.0 in the box lands at 9.5,
    // stored as 152.
    for (const cv::Point2f& c : corners)
        fine.emplace_back(cvRound(((c.x - box.x) * kScale + 1.5f) * (1 << kShift)),
                          cvRound(((c.y - box.y) * kScale + 1.5f) * (1 << kShift)));
    cv::Mat cover(box.height * kScale, box.width * kScale, CV_8U, cv::Scalar(0));
    cv::fillConvexPoly(cover, fine, cv::Scalar(255), cv::LINE_8, kShift);
    cv::Mat alpha;
    cv::resize(cover, alpha, box.size(), 0, 0, cv::INTER_AREA);

    cv::Mat roi = image(box);
    cv::Mat colour(box.size(), image.type(), value);
    cv::Mat a, bg, fg;
    alpha.convertTo(a, CV_32F, 1.0 / 255.0);
    if (image.channels() > 1)
        cv::merge(std::vector<cv::Mat>(image.channels(), a), a);
    roi.convertTo(bg, CV_32F);
    colour.convertTo(fg, CV_32F);
    cv::Mat blended = bg + (fg - bg).mul(a);
    // roi shares its pixels with image and already has this size and type, so the result lands in
    // the frame itself.
    blended.convertTo(roi, image.type());
}

}  // namespace scenes
