/*
 * Checks lines against pixel data: one function walks a line through a mask and tolerates a few
 * gaps, the other picks the extreme contour points lying on a line. Both depend on the line's kind
 * to know which coordinate is computed from the other, and neither changes its input.
 */
#include "vision/mask_line_tests.h"

#include "vision/checked_int.h"

#include <cmath>
#include <cstdlib>

namespace vc {

bool isLineContinuous(const cv::Mat& mask, const LineEquation& line, int x1, int y1, int x2, int y2,
                      int flip) {
    if (mask.type() != CV_8UC1 || (line.kind != 1 && line.kind != 2))
        return false;
    const int w = mask.cols, h = mask.rows;
    const bool alongX = line.kind == 1;
    const int from = alongX ? x1 : y1;
    const int to = alongX ? x2 : y2;
    // Far-off ends (saturated conversions) must not overflow the step count;
    // such walks leave the mask within a few steps anyway.
    const long long n = std::llabs(static_cast<long long>(from) - to);
    const int dir = (to > from) ? 1 : -1;
    // A walk of 40 steps gives 2.5, cut to 2 allowed gaps, while a very short walk allows none.
    const int maxGaps = truncToInt(static_cast<double>(n) * 0.05 + 0.5);

    // The bounds are checked here as well because a neighbour can fall outside the mask while the
    // centre pixel is inside. The flip is applied only on reading, so the walk stays in the line's
    // own coordinates.
    auto white = [&](int x, int y) {
        if (x < 0 || y < 0 || x > w - 1 || y > h - 1)
            return false;
        const int row = (flip == 1) ? h - 1 - y : y;
        return mask.at<unsigned char>(row, x) == 255;
    };

    int gaps = 0;
    // The end point itself is not sampled, and two ends with the same coordinate on the walking
    // axis give no steps and therefore true.
    for (long long i = 0; i < n; ++i) {
        const int u = static_cast<int>(from + dir * i);
        const int v = roundToInt(static_cast<double>(static_cast<float>(u) * line.k + line.b));
        const int x = alongX ? u : v;
        const int y = alongX ? v : u;
        if (x < 0 || y < 0 || x > w - 1 || y > h - 1)
            return false;
        const bool hit = alongX ? (white(x, y - 1) || white(x, y) || white(x, y + 1))
                                : (white(x - 1, y) || white(x, y) || white(x + 1, y));
        if (!hit && ++gaps > maxGaps)
            return false;
    }
    return true;
}

void findContourEndsOnLine(const std::vector<cv::Point>& contour, const LineEquation& line,
                           cv::Point& upper, cv::Point& lower) {
    upper = {-1, -1};
    lower = {-1, -1};
    if (line.kind != 2 && (line.kind != 1 || std::fabs(line.k) < 1e-6f))
        return;
    bool found = false;
    for (const cv::Point& p : contour) {
        const float y = static_cast<float>(p.y);
        const float col = (line.kind == 2) ? line.k * y + line.b : (y - line.b) / line.k;
        if (truncToInt(static_cast<double>(col) + 0.5) != p.x)
            continue;
        // The first match sets both ends; after that the strict comparisons keep the earlier point
        // when rows are equal.
        if (!found || p.y < upper.y)
            upper = p;
        if (!found || p.y > lower.y)
            lower = p;
        found = true;
    }
}

}  // namespace vc
