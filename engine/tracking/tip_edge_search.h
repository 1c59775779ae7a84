#pragma once

// Tip searches that cut a strip along one edge of the shaft (the guide edge:
// line 2 for the left instrument, line 1 for the right one), turn it into a
// mask and take the blob that starts at the strip's near end as the
// instrument. Both return the tip in entry-edge rows or kNoTip, write the
// second point when a tip is found, and write the instrument's width at the
// tip: -1.0 on entry, then the measured width of the blob.

#include "vision/geometry.h"

#include <opencv2/core.hpp>

namespace vc {

// Dark scissors on the light cloth of the cutting tasks: a plain dark
// threshold of the grey image.
cv::Point findTipByThreshold(const LineEquation& line1, const LineEquation& line2,
                             cv::Point& upPoint, float& width, int bottomEntry, int side,
                             const cv::Mat& gray);

// The bright knot pusher of the ligating loop: the outline's edges in the
// loop detector's work mask.
cv::Point findTipBySobel(const LineEquation& line1, const LineEquation& line2, cv::Point& upPoint,
                         float& width, int bottomEntry, int side, const cv::Mat& workMask);

}  // namespace vc
