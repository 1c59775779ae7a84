/*
 * Finds out which dark blob is which peg of the board model. The steps build on one another: a
 * threshold image, one point per blob outline, two filters that thin the points, the numbering of
 * those left, and a homography from the numbered pairs. The numbering runs parallel to the point
 * list by index, so the filters, which shorten that list, have to come before it.
 */
#include "detectors/peg/peg_board_match.h"

#include "detectors/peg/peg_board_model.h"
#include "vision/checked_int.h"
#include "vision/geometry.h"
#include "vision/rotated_box.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>

namespace vc {

namespace {

// Where the other model pegs lie relative to peg 0 (u = v = 0) and peg 9
// (u = v = 1).
constexpr float kModelSpanX = 645.0f;
constexpr float kModelSpanY = 430.0f;
// A share of the spans above: about 45 model units across and 30 down.
constexpr float kPlaceTolerance = 0.07f;

int midpoint(int a, int b) { return truncToInt((a + b) * 0.5 + 0.5); }

}  // namespace

void thresholdRowHalves(const cv::Mat& src, int upper, int lower, cv::Mat& dst) {
    // Allocating first matters: the two halves are views into dst, and threshold writes through
    // them only because size and type already fit. Pixels at or below the limit become 255, and
    // with an odd row count the middle row belongs to the lower half.
    dst.create(src.size(), CV_8UC1);
    const int split = src.rows / 2;
    cv::Mat top = dst.rowRange(0, split), bottom = dst.rowRange(split, src.rows);
    cv::threshold(src.rowRange(0, split), top, upper, 255, cv::THRESH_BINARY_INV);
    cv::threshold(src.rowRange(split, src.rows), bottom, lower, 255, cv::THRESH_BINARY_INV);
}

cv::Point blobPoint(const std::vector<cv::Point>& contour) {
    const std::array<cv::Point, 4> c = rotatedRectCorners(minAreaRectLegacy(contour));
    // Compares corners 0 and 2 and returns the middle of the edge that starts at the higher one,
    // so the result depends on the corner order of rotatedRectCorners. With corners 0 to 2 at (10,
    // 40), (16, 40) and (16, 80) the point is (13, 40).
    if (c[0].y < c[2].y)
        return {midpoint(c[0].x, c[1].x), midpoint(c[0].y, c[1].y)};
    return {midpoint(c[2].x, c[3].x), midpoint(c[2].y, c[3].y)};
}

void dropLeftColumnExtremes(std::vector<cv::Point>& points, int frameWidth) {
    if (points.empty())
        return;
    // 67 px for a frame 1920 wide. Only the highest and the lowest point can go, and only if they
    // are this close to the leftmost one.
    const int column = truncToInt(0.035 * frameWidth + 0.5);
    int minX = points[0].x;
    size_t top = 0, bottom = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        minX = std::min(minX, points[i].x);
        if (points[i].y < points[top].y)
            top = i;
        if (points[i].y > points[bottom].y)
            bottom = i;
    }
    std::vector<bool> drop(points.size(), false);
    drop[top] = points[top].x - minX < column;
    if (points[bottom].x - minX < column)
        drop[bottom] = true;
    std::vector<cv::Point> kept;
    for (size_t i = 0; i < points.size(); ++i)
        if (!drop[i])
            kept.push_back(points[i]);
    points.swap(kept);
}

void dropLonePoints(std::vector<cv::Point>& points, int frameWidth) {
    // 163 px for a frame 1920 wide. Only the horizontal distance counts, so a point far above or
    // below still gives support. Neighbours are sought in the unfiltered list, so dropping one
    // point does not cost another its support.
    const int reach = truncToInt(0.085 * frameWidth + 0.5);
    std::vector<cv::Point> kept;
    for (size_t i = 0; i < points.size(); ++i) {
        for (size_t j = 0; j < points.size(); ++j) {
            if (j != i && std::abs(points[j].x - points[i].x) < reach) {
                kept.push_back(points[i]);
                break;
            }
        }
    }
    points.swap(kept);
}

bool matchPegModel(const std::vector<cv::Point>& points, const cv::Rect& bounds,
                   std::vector<int>& assignment) {
    // -1 marks a point without a peg. A false return can still leave some numbers set, so the
    // result has to be checked before the assignment is used.
    assignment.assign(points.size(), -1);
    if (points.empty())
        return false;

    size_t corner = 0, top = 0, bottom = 0;
    float nearest = -1.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        const float dx = static_cast<float>(points[i].x - bounds.x);
        const float dy = static_cast<float>(points[i].y - bounds.y);
        const float d = std::sqrt(dx * dx + dy * dy);
        if (nearest < 0.0f || d < nearest) {
            nearest = d;
            corner = i;
        }
        if (points[i].y < points[top].y)
            top = i;
        if (points[i].y > points[bottom].y)
            bottom = i;
    }

    // The bottom peg stands below the top one; a lower point elsewhere (an
    // instrument, a peg of side 1) gives way to the lowest one in that column.
    const float column = 0.05f * static_cast<float>(bounds.width);
    // With bounds 800 wide the column reaches 40 px to either side of the top point. If no other
    // point stands in it, the old bottom point stays and must pass the wider limit of 104 px
    // below.
    if (static_cast<float>(std::abs(points[bottom].x - points[top].x)) > column) {
        int lowest = -1;
        for (size_t i = 0; i < points.size(); ++i) {
            if (i == top || static_cast<float>(std::abs(points[i].x - points[top].x)) >= column)
                continue;
            if (lowest < 0 || points[i].y > points[static_cast<size_t>(lowest)].y)
                lowest = static_cast<int>(i);
        }
        if (lowest >= 0)
            bottom = static_cast<size_t>(lowest);
    }
    if (corner == top || corner == bottom ||
        !(static_cast<float>(std::abs(points[bottom].x - points[top].x)) <
          0.13f * static_cast<float>(bounds.width)))
        return false;

    assignment[corner] = kCornerPeg;
    assignment[top] = kTopPeg;
    assignment[bottom] = kBottomPeg;
    int count = 3;
    std::array<bool, kPegCount> given{};
    const cv::Point c = points[corner], b = points[bottom];
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == corner || i == top || i == bottom)
            continue;
        // Expresses the point as fractions of the way from corner to bottom peg: with these at
        // (100, 100) and (700, 500), the point (400, 300) gives u = v = 0.5. If the two share a
        // row or column, the division gives infinity or NaN, which fails the tolerance test, so no
        // further peg is matched.
        const float u = static_cast<float>(points[i].x - c.x) / static_cast<float>(b.x - c.x);
        const float v = static_cast<float>(points[i].y - c.y) / static_cast<float>(b.y - c.y);
        for (int j = 1; j < kPegCount; ++j) {
            if (j == kTopPeg || j == kBottomPeg || given[static_cast<size_t>(j)])
                continue;
            const cv::Point2f m = kPegModel[static_cast<size_t>(j)];
            if (std::fabs((m.x - kPegModel[kCornerPeg].x) / kModelSpanX - u) < kPlaceTolerance &&
                std::fabs((m.y - kPegModel[kCornerPeg].y) / kModelSpanY - v) < kPlaceTolerance) {
                // The first point within tolerance takes the peg, even if a later one lies closer.
                assignment[i] = j;
                given[static_cast<size_t>(j)] = true;
                ++count;
                break;
            }
        }
    }
    // The three reference pegs fix the frame and do not confirm it, so two more must fall into
    // place. This also gives more than the four pairs a homography needs.
    return count >= 5;
}

bool fitPegHomography(const std::vector<std::pair<int, cv::Point>>& pairs,
                      cv::Matx33d& homography) {
    if (pairs.size() < 4)
        return false;
    std::vector<cv::Point2f> model, image;
    for (const auto& [peg, point] : pairs) {
        model.push_back(kPegModel[static_cast<size_t>(peg)]);
        image.emplace_back(static_cast<float>(point.x), static_cast<float>(point.y));
    }
    // Maps model to image, so the 5.0 is in image pixels: pairs that miss by more are treated as
    // outliers, and a few wrongly numbered pegs need not spoil the fit.
    const cv::Mat h = cv::findHomography(model, image, cv::RANSAC, 5.0);
    if (h.empty())
        return false;
    homography = cv::Matx33d(h);
    return true;
}

}  // namespace vc
