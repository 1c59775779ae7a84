#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace vc {

// The detectors read rotated boxes in the older convention: angle in
// [-90, 0), width measured along the direction of that angle, and corner 0 the
// lowest corner (largest y). cv::minAreaRect in OpenCV 4.5.1 and later returns
// angles in (0, 90] with width and height swapped to match, so every box is
// brought into the older form before its angle, sides or corners are read.

// The same box with its angle in [-90, 0): an angle of 90 becomes -90 with the
// sides kept; any other angle in [0, 90) becomes angle - 90 with the sides
// exchanged. Angles outside [-90, 90) are first reduced by half turns (a box is
// the same after half a turn). Boxes already in the older form are unchanged.
cv::RotatedRect toLegacyBox(const cv::RotatedRect& box);

// cv::minAreaRect of the points, in the older form.
cv::RotatedRect minAreaRectLegacy(const std::vector<cv::Point>& points);
cv::RotatedRect minAreaRectLegacy(const std::vector<cv::Point2f>& points);

// The four corners in the older order: the lowest corner (largest y; of two
// equally low ones the one further right) first, then around the box as
// cv::RotatedRect::points walks it.
std::array<cv::Point2f, 4> legacyBoxCorners(const cv::RotatedRect& box);

}  // namespace vc
