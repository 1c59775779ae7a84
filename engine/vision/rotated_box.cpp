#include "vision/rotated_box.h"

#include <opencv2/imgproc.hpp>

namespace vc {

cv::RotatedRect toLegacyBox(const cv::RotatedRect& box) {
    float a = box.angle;
    while (a >= 90.f)
        a -= 180.f;
    while (a < -90.f)
        a += 180.f;
    if (a < 0.f)
        return cv::RotatedRect(box.center, box.size, a);
    return cv::RotatedRect(box.center, cv::Size2f(box.size.height, box.size.width), a - 90.f);
}

cv::RotatedRect minAreaRectLegacy(const std::vector<cv::Point>& points) {
    if (points.empty())
        return cv::RotatedRect();
    return toLegacyBox(cv::minAreaRect(points));
}

cv::RotatedRect minAreaRectLegacy(const std::vector<cv::Point2f>& points) {
    if (points.empty())
        return cv::RotatedRect();
    return toLegacyBox(cv::minAreaRect(points));
}

std::array<cv::Point2f, 4> legacyBoxCorners(const cv::RotatedRect& box) {
    // With the angle in [-90, 0) the corner formula of RotatedRect::points
    // puts the lowest corner first, as the older library did.
    std::array<cv::Point2f, 4> corners;
    toLegacyBox(box).points(corners.data());
    return corners;
}

}  // namespace vc
