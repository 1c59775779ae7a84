#include "vision/binary_template_match.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace vc {

namespace {

// Correlating pixel by pixel costs about one step per pair of set pixels (and
// one per pair of a set pixel and a template run); through the spectrum about
// this many steps per point of the transform.
constexpr double kSpectrumStepsPerPoint = 64.0;

}  // namespace

BinaryTemplateMatch::BinaryTemplateMatch(const cv::Mat& templ) {
    CV_Assert(templ.type() == CV_8UC1);
    templ_ = templ.clone();
    templCount_ = cv::countNonZero(templ_);
    templRuns_.resize(static_cast<size_t>(templ_.rows));
    for (int v = 0; v < templ_.rows; ++v) {
        const uchar* row = templ_.ptr<uchar>(v);
        for (int u = 0; u < templ_.cols; ++u) {
            if (!row[u])
                continue;
            int end = u;
            while (end + 1 < templ_.cols && row[end + 1])
                ++end;
            templRuns_[static_cast<size_t>(v)].push_back({u, end});
            ++templRunCount_;
            u = end;
        }
    }
}

void BinaryTemplateMatch::correlateBySpectrum(const cv::Mat& crop, cv::Size windows) {
    // Circular correlation on a grid as large as the crop is exact for every
    // window that lies inside the crop.
    const int tw = templ_.cols;
    const int th = templ_.rows;
    const cv::Size size(cv::getOptimalDFTSize(crop.cols), cv::getOptimalDFTSize(crop.rows));
    if (size != dftSize_) {
        dftSize_ = size;
        cv::Mat t(size, CV_32FC1, cv::Scalar(0));
        templ_.convertTo(t(cv::Rect(0, 0, tw, th)), CV_32F, 1.0 / 255.0);
        cv::dft(t, templSpectrum_, 0, th);
    }
    padded_.create(size, CV_32FC1);
    padded_.setTo(0);
    crop.convertTo(padded_(cv::Rect(0, 0, crop.cols, crop.rows)), CV_32F, 1.0 / 255.0);
    cv::dft(padded_, spectrum_, 0, crop.rows);
    cv::mulSpectrums(spectrum_, templSpectrum_, spectrum_, 0, true);
    cv::idft(spectrum_, padded_, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
    padded_(cv::Rect(cv::Point(0, 0), windows)).copyTo(correlation_);
}

void BinaryTemplateMatch::correlateByPixels(const cv::Mat& crop, cv::Size windows, int setPixels) {
    overlap_.create(windows);
    overlap_.setTo(0);
    // Each set pixel at (x, y) adds one to every window that holds it under
    // a set template pixel (u, v): the window at (x - u, y - v).
    std::vector<cv::Point> pixels;
    pixels.reserve(static_cast<size_t>(setPixels));
    for (int y = 0; y < crop.rows; ++y) {
        const uchar* row = crop.ptr<uchar>(y);
        for (int x = 0; x < crop.cols; ++x)
            if (row[x])
                pixels.emplace_back(x, y);
    }
    for (const cv::Point& p : pixels) {
        const int vFrom = std::max(0, p.y - windows.height + 1);
        const int vTo = std::min(templ_.rows - 1, p.y);
        for (int v = vFrom; v <= vTo; ++v) {
            int* out = overlap_.ptr<int>(p.y - v);
            for (const Run& r : templRuns_[static_cast<size_t>(v)]) {
                const int from = std::max(p.x - r.to, 0);
                const int to = std::min(p.x - r.from, windows.width - 1);
                for (int x = from; x <= to; ++x)
                    ++out[x];
            }
        }
    }
    overlap_.convertTo(correlation_, CV_32F);
}

double BinaryTemplateMatch::best(const cv::Mat& image, cv::Point* at) {
    CV_Assert(image.type() == CV_8UC1);
    *at = cv::Point(0, 0);
    const int tw = templ_.cols;
    const int th = templ_.rows;
    if (templCount_ == 0 || tw > image.cols || th > image.rows)
        return 0.0;
    const cv::Rect set = cv::boundingRect(image);
    if (set.empty())
        return 0.0;
    // Windows whose top-left lies here reach a set pixel.
    const int x0 = std::max(0, set.x - tw + 1);
    const int y0 = std::max(0, set.y - th + 1);
    const int x1 = std::min(image.cols - tw, set.x + set.width - 1);
    const int y1 = std::min(image.rows - th, set.y + set.height - 1);
    const cv::Rect searched(x0, y0, x1 - x0 + tw, y1 - y0 + th);
    const cv::Mat crop = image(searched);
    const cv::Size windows(x1 - x0 + 1, y1 - y0 + 1);

    const int setPixels = cv::countNonZero(crop);
    const double byPixels =
        static_cast<double>(setPixels) * (static_cast<double>(templCount_) + templRunCount_);
    const double bySpectrum = kSpectrumStepsPerPoint * cv::getOptimalDFTSize(crop.cols) *
                              cv::getOptimalDFTSize(crop.rows);
    if (byPixels <= bySpectrum)
        correlateByPixels(crop, windows, setPixels);
    else
        correlateBySpectrum(crop, windows);
    cv::integral(crop, counts_, CV_32S);

    const double templNorm = std::sqrt(static_cast<double>(templCount_));
    double best = 0.0;
    for (int y = 0; y < windows.height; ++y) {
        const float* c = correlation_.ptr<float>(y);
        const int* top = counts_.ptr<int>(y);
        const int* bottom = counts_.ptr<int>(y + th);
        for (int x = 0; x < windows.width; ++x) {
            const int count = (bottom[x + tw] - bottom[x] - top[x + tw] + top[x]) / 255;
            if (count == 0)
                continue;
            // As the library normalises: a rounding step past 1 counts as 1.
            const double t = std::sqrt(static_cast<double>(count)) * templNorm;
            double score = c[x];
            if (std::fabs(score) < t)
                score /= t;
            else if (std::fabs(score) < t * 1.125)
                score = score > 0 ? 1.0 : -1.0;
            else
                score = 0.0;
            if (score > best) {
                best = score;
                *at = cv::Point(x0 + x, y0 + y);
            }
        }
    }
    return best;
}

}  // namespace vc
