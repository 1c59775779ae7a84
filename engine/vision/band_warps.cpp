/*
 * Cuts a straightened strip out of an image along a segment or a rotated box and judges how empty
 * such a strip is. The ends of the segment are widened along perpendiculars into corner points,
 * which are rounded, ordered and mapped by an affine warp to an upright image. An empty Mat comes
 * back when there is no image or the corners span no usable area, so callers must check for it.
 */
#include "vision/band_warps.h"

#include "vision/checked_int.h"
#include "vision/geometry.h"
#include "vision/profile_sampling.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace vc {

namespace {

// A point of the line at column x, to step away from. A vertical line has no
// such point: it stands for the end of the line lying on x's side of it.
cv::Point2f referenceAtColumn(const LineEquation& line, float x, cv::Point2f start) {
    if (line.kind == 1)
        return {x, line.k * x + line.b};
    if (line.k != 0.f)
        return {x, (x - line.b) / line.k};
    // On a vertical line a larger x stands for the end further down, so stepping away from it goes
    // up the image.
    return {x, x > line.b ? start.y + 1.f : start.y - 1.f};
}

// The two cross points at one end: one on the side of smaller x, one on the
// side of larger x.
void crossPoints(const LineEquation& perpendicular, cv::Point2f end, float smallerX, float largerX,
                 cv::Point2f& low, cv::Point2f& high) {
    low = stepAlongLine(perpendicular, end, referenceAtColumn(perpendicular, end.x + 40.f, end),
                        smallerX);
    // The reference now lies on the smaller-x side, so the step runs the opposite way from the
    // first.
    high = stepAlongLine(perpendicular, end, referenceAtColumn(perpendicular, low.x - 40.f, end),
                         largerX);
}

cv::Point roundPoint(cv::Point2f p) { return {roundToInt(p.x), roundToInt(p.y)}; }

}  // namespace

// The fourth corner is not read: three points fix an affine map, which puts it at p1 + p2 - p0.
// Columns run from p0 to p2 and rows from p0 to p1.
cv::Mat warpQuadToImage(const cv::Mat& image, cv::Point p0, cv::Point p1, cv::Point p2,
                        cv::Point /*p3*/) {
    if (image.empty())
        return cv::Mat();
    const int width = truncToInt(cv::norm(p2 - p0));
    const int height = truncToInt(cv::norm(p1 - p0));
    // Zero means the three corners are collinear and no invertible map exists; 64-bit products
    // avoid int overflow.
    const long long cross = static_cast<long long>(p2.x - p0.x) * (p1.y - p0.y) -
                            static_cast<long long>(p2.y - p0.y) * (p1.x - p0.x);
    if (width < 2 || height < 2 || cross == 0)
        return cv::Mat();

    const cv::Point2f src[3] = {cv::Point2f(p0), cv::Point2f(p2), cv::Point2f(p1)};
    const cv::Point2f dst[3] = {
        {0.f, 0.f}, {static_cast<float>(width - 1), 0.f}, {0.f, static_cast<float>(height - 1)}};
    const cv::Mat m = cv::getAffineTransform(src, dst);
    cv::Mat out(height, width, image.type(), cv::Scalar::all(0));
    cv::warpAffine(image, out, m, out.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    return out;
}

cv::Mat warpBandAlongSegment(const cv::Mat& image, cv::Point2f a, cv::Point2f b, float aSmallerX,
                             float aLargerX, float bSmallerX, float bLargerX) {
    const LineEquation centre = lineThroughPoints(a.x, a.y, b.x, b.y);
    cv::Point2f c0, c1, c2, c3;
    crossPoints(perpendicularThroughPoint(centre, a.x, a.y), a, aSmallerX, aLargerX, c0, c1);
    crossPoints(perpendicularThroughPoint(centre, b.x, b.y), b, bSmallerX, bLargerX, c2, c3);
    cv::Point q0 = roundPoint(c0), q1 = roundPoint(c1), q2 = roundPoint(c2), q3 = roundPoint(c3);
    // The first row of the band is its upper long side.
    if (q0.y > q1.y || (q0.y == q1.y && q0.x < q1.x)) {
        // Both ends swap together, otherwise the long sides would cross.
        std::swap(q0, q1);
        std::swap(q2, q3);
    }
    return warpQuadToImage(image, q0, q1, q2, q3);
}

cv::Mat warpBandAroundSegment(const cv::Mat& image, cv::Point2f a, cv::Point2f b) {
    return warpBandAlongSegment(image, a, b, 10.f, 20.f, 10.f, 10.f);
}

cv::Mat warpBandAroundBox(const cv::Mat& image, const cv::RotatedRect& box) {
    const auto c = rotatedRectCorners(box);
    const cv::Point2f a((c[0].x + c[1].x) / 2, (c[0].y + c[1].y) / 2);
    const cv::Point2f b((c[2].x + c[3].x) / 2, (c[2].y + c[3].y) / 2);
    return warpBandAroundSegment(image, a, b);
}

// True needs both few filled columns and no long gap: with 100 columns, 98 are judged, so 34
// filled (0.347) passes and 35 (0.357) does not. An unsuitable or too narrow band gives false.
bool isBandMostlyEmpty(const cv::Mat& band, int gapLimit) {
    if (band.type() != CV_8UC1)
        return false;
    const int inner = band.cols - 2;
    if (inner < 1)
        return false;
    const int bottom = band.rows - 1;
    const std::vector<int> counts = sampleQuadProfile(band, kProfileCount, {1, bottom}, {1, 1},
                                                      {band.cols - 1, bottom}, {band.cols - 1, 1});
    int filled = 0, run = 0, longest = 0;
    for (int i = 0; i < inner; ++i) {
        if (counts[i] > 9)
            ++filled;
        // Counts of 1 to 9 end a gap without making the column filled.
        run = (counts[i] == 0) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return static_cast<float>(filled) / static_cast<float>(inner) < 0.35f && longest < gapLimit;
}

}  // namespace vc
