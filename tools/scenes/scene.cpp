#include "scenes/scene.h"

namespace scenes {

Scene::Scene(cv::Size size, cv::Scalar background) : size_(size), background_(background) {}

void Scene::setNoise(double sigma, std::uint64_t seed)
{
    noiseSigma_ = sigma;
    noiseSeed_ = seed;
}

cv::Mat Scene::render() const
{
    cv::Mat frame(size_, CV_8UC3, background_);
    for (const auto& layer : layers_)
        layer->draw(frame);
    if (noiseSigma_ > 0.0)
        addNoise(frame, noiseSigma_, noiseSeed_);
    return frame;
}

void addNoise(cv::Mat& image, double sigma, std::uint64_t seed)
{
    CV_Assert(image.depth() == CV_8U);
    cv::Mat noise(image.size(), CV_MAKETYPE(CV_16S, image.channels()));
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, sigma);
    cv::Mat wide;
    image.convertTo(wide, noise.type());
    wide += noise;
    wide.convertTo(image, image.type());
}

}  // namespace scenes
