#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace vc {

// The top-level contours of a binary image (every point kept), in the order
// the contour scanner meets them, which is the order "the first outer
// contour" refers to. The image is left unchanged; the scanner treats its
// outer pixel frame as it finds it, so callers that want the older scanner's
// cleared frame draw it themselves.
std::vector<std::vector<cv::Point>> findOuterContours(const cv::Mat& binary);

}  // namespace vc
