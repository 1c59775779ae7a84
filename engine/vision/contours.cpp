#include "vision/contours.h"

#include <opencv2/imgproc.hpp>

namespace vc {

std::vector<std::vector<cv::Point>> findOuterContours(const cv::Mat& binary) {
    std::vector<std::vector<cv::Point>> contours;
    if (binary.empty() || binary.type() != CV_8UC1)
        return contours;
    // The outer mode lists the same outer borders in the same raster order as
    // the top level of the tree mode, without tracing the holes.
    cv::findContours(binary, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    return contours;
}

}  // namespace vc
