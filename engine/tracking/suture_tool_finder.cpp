/*
 * Turns a rotated box into an instrument's centre line and measures where the instrument ends.
 * leftToolFromBox() and rightToolFromBox() share toolFromBox(), which sorts the corners with
 * boxEnds() and rejects boxes that do not enter from the given side. refineSutureTip() works
 * separately on a box and a mask: it warps the box's far part into a strip and maps the end found
 * there back to the picture.
 */
#include "tracking/suture_tool_finder.h"

#include "vision/band_warps.h"
#include "vision/checked_int.h"
#include "vision/geometry.h"
#include "vision/rotated_box.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <vector>

namespace vc {

namespace {

double distance(cv::Point2f a, cv::Point2f b) { return cv::norm(a - b); }

// The box's outer end: corner e (the outermost on the side), its short-side
// neighbour n, and the two far corners p, q.
struct BoxEnds {
    cv::Point2f e, n, p, q;
};

BoxEnds boxEnds(const cv::RotatedRect& box, bool leftSide) {
    const std::array<cv::Point2f, 4> c = legacyBoxCorners(box);
    int ie = 0;
    for (int i = 1; i < 4; ++i)
        if (leftSide ? c[i].x < c[ie].x : c[i].x > c[ie].x)
            ie = i;
    // The nearest other corner is the short-side neighbour, as the long side and the diagonal are
    // both longer.
    int in = -1;
    for (int i = 0; i < 4; ++i)
        if (i != ie && (in < 0 || distance(c[i], c[ie]) < distance(c[in], c[ie])))
            in = i;
    BoxEnds ends{c[ie], c[in], {}, {}};
    bool first = true;
    for (int i = 0; i < 4; ++i) {
        if (i == ie || i == in)
            continue;
        (first ? ends.p : ends.q) = c[i];
        first = false;
    }
    return ends;
}

bool toolFromBox(const cv::RotatedRect& box, cv::Size frame, bool leftSide,
                 SutureSegment& segment) {
    const float w = static_cast<float>(frame.width);
    const float h = static_cast<float>(frame.height);
    const BoxEnds k = boxEnds(box, leftSide);
    // With y growing downwards, this keeps boxes whose shaft climbs from its side towards the
    // middle of the picture.
    if (!(k.e.y < k.n.y))
        return false;
    if (leftSide) {
        if (k.e.x > 0.5f * w)
            return false;
        if (!(k.e.x <= 0.008f * w || k.e.y >= 0.992f * h))
            return false;
    } else if (k.e.x < 0.5f * w) {
        return false;
    }
    // The outer end must touch a 7% band: in a 640 x 480 frame, row 447 or below, or column 44 or
    // less on the left and 596 or more on the right.
    const int bottomBand = frame.height - truncToInt(0.07 * h);
    const bool atBottom = truncToInt(std::max(k.e.y, k.n.y)) >= bottomBand;
    const bool atSide =
        leftSide ? truncToInt(std::min(k.e.x, k.n.x)) <= truncToInt(0.07 * w)
                 : truncToInt(std::max(k.e.x, k.n.x)) >= frame.width - truncToInt(0.07 * w);
    if (!atBottom && !atSide)
        return false;
    const cv::Point a(truncToInt((k.e.x + k.n.x) / 2.0f), truncToInt((k.e.y + k.n.y) / 2.0f));
    const cv::Point b(truncToInt((k.p.x + k.q.x) / 2.0f), truncToInt((k.p.y + k.q.y) / 2.0f));
    // Testing equal x first avoids a division by zero. The line must rise or fall at least 10 px
    // per 100 px across, and its inner end may not lie in the top ten rows.
    if (a.x == b.x || std::abs(a.y - b.y) / static_cast<float>(std::abs(a.x - b.x)) < 0.1f ||
        b.y < 10)
        return false;
    segment = {a, b};
    return true;
}

cv::Point clampInto(cv::Point p, const cv::Mat& image) {
    return {std::clamp(p.x, 0, image.cols - 1), std::clamp(p.y, 0, image.rows - 1)};
}

}  // namespace

bool leftToolFromBox(const cv::RotatedRect& box, cv::Size frame, SutureSegment& segment) {
    return toolFromBox(box, frame, true, segment);
}

bool rightToolFromBox(const cv::RotatedRect& box, cv::Size frame, SutureSegment& segment) {
    return toolFromBox(box, frame, false, segment);
}

// Returns the instrument's width at its end in strip pixels, or -1 when nothing fits; tip is
// written only on success.
int refineSutureTip(const cv::RotatedRect& box, bool leftSide, cv::Point& tip,
                    const cv::Mat& mask) {
    if (mask.empty())
        return -1;
    std::array<cv::Point, 4> p = rotatedRectCorners(box);
    // Keep the far fifth of the box, where the instrument ends.
    auto towards = [&](cv::Point& from, cv::Point to) {
        // Moves a corner 80% of the way to its partner: x from 100 to 200 becomes 180 on the left
        // side.
        from.y = from.y - truncToInt(0.8 * (from.y - to.y) + 0.5);
        from.x = leftSide ? from.x + truncToInt(0.8 * (to.x - from.x) + 0.5)
                          : from.x - truncToInt(0.8 * (from.x - to.x) + 0.5);
    };
    towards(p[0], p[2]);
    towards(p[1], p[3]);
    // A strip corner off the mask would warp in black, which reads as
    // instrument here: keep the strip on the mask.
    for (cv::Point& c : p)
        c = clampInto(c, mask);

    cv::Mat strip = warpQuadToImage(mask, p[0], p[1], p[2], p[3]);
    if (strip.empty())
        return -1;
    // findContours() traces non-zero regions, so the dark instrument is made white. The black
    // frame is drawn after the dilation, which would otherwise grow back into it, and keeps
    // regions off the strip's border.
    cv::bitwise_not(strip, strip);
    cv::dilate(strip, strip, cv::Mat());
    cv::rectangle(strip, cv::Rect(0, 0, strip.cols, strip.rows), cv::Scalar(0), 1);

    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(strip, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
    const double minArea = 0.08 * strip.cols * strip.rows;
    // Following the next-sibling links from contour 0 skips nested contours; the first one that
    // passes is used, not the largest.
    for (int i = contours.empty() ? -1 : 0; i >= 0; i = hierarchy[i][0]) {
        const double area = std::fabs(cv::contourArea(contours[i]));
        const cv::Rect r = cv::boundingRect(contours[i]);
        // In a 50 x 100 strip a contour needs an area of 400, and one with a 40 x 60 bounding box
        // needs 600.
        if (area < minArea || area < 0.25 * r.area())
            continue;
        const std::array<cv::Point, 4> q = rotatedRectCorners(cv::minAreaRect(contours[i]));
        const int width = truncToInt(cv::norm(q[1] - q[0]) + 0.5);
        const int row = truncToInt((q[0].y + q[1].y) * 0.5 + 0.5);
        // The end's row becomes a fraction of the edge from p[2] to p[3]: row 15 of 60 gives 0.25,
        // so between (300, 200) and (320, 240) the tip is (305, 210).
        const double f = static_cast<double>(row) / strip.rows;
        tip = {p[2].x + truncToInt(f * (p[3].x - p[2].x) + 0.5),
               p[2].y + truncToInt(f * (p[3].y - p[2].y) + 0.5)};
        return width;
    }
    return -1;
}

}  // namespace vc
