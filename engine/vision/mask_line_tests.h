#pragma once

#include "vision/geometry.h"

#include <opencv2/core.hpp>

#include <vector>

namespace vc {

// Whether the white pixels of an 8-bit single-channel mask follow the line from
// the inner end (x1, y1) to the border end (x2, y2): one step per pixel along
// the line's own axis, three pixels across it per step, at most
// (int)(steps * 0.05 + 0.5) steps without a white pixel, and no step outside
// the mask. flip = 1 reads row y as row height - 1 - y (rows counted from the
// bottom edge). A mask of another type, or a line of neither kind, fails.
bool isLineContinuous(const cv::Mat& mask, const LineEquation& line, int x1, int y1, int x2, int y2,
                      int flip);

// The highest and lowest contour points that lie on the line (the line's
// column at the point's row, rounded, equals its x); (-1, -1) when there is
// none. A kind-1 line with no slope has no column per row and finds nothing.
void findContourEndsOnLine(const std::vector<cv::Point>& contour, const LineEquation& line,
                           cv::Point& upper, cv::Point& lower);

}  // namespace vc
