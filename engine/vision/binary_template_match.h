#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace vc {

// Normalised cross-correlation of a fixed 0/255 template over 0/255 images,
// as cv::matchTemplate with TM_CCORR_NORMED scores it, for the best match
// only. A window over nothing but 0 scores 0, so only the windows that reach
// a set pixel are scored. Few set pixels are correlated one by one, in exact
// counts; many go through the spectrum, the template's kept between calls.
class BinaryTemplateMatch {
public:
    explicit BinaryTemplateMatch(const cv::Mat& templ);

    // Best score over `image` (0 when no window reaches a set pixel, or when
    // the template does not fit) and the top-left corner of the first window
    // in row order with that score.
    double best(const cv::Mat& image, cv::Point* at);

    const cv::Mat& templ() const { return templ_; }

private:
    struct Run {
        int from, to;  // columns, both included
    };

    // Overlap of the template with the crop's set pixels for every window,
    // into correlation_ (float).
    void correlateBySpectrum(const cv::Mat& crop, cv::Size windows);
    void correlateByPixels(const cv::Mat& crop, cv::Size windows, int setPixels);

    cv::Mat templ_;
    int templCount_ = 0;
    std::vector<std::vector<Run>> templRuns_;  // per template row
    int templRunCount_ = 0;
    cv::Size dftSize_;
    cv::Mat templSpectrum_;
    // Scratch images kept between calls.
    cv::Mat padded_, spectrum_, correlation_, counts_;
    cv::Mat1i overlap_;
};

}  // namespace vc
