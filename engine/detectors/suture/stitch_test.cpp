/*
 * Decides whether segments of a stroke mask are thin strokes, alone or in pairs. Each mask test
 * passes through thinStroke, which warps a narrow band around the segment, rejects it unless it is
 * mostly empty, and only then measures how much of its centre is covered. The pair tests first
 * settle the geometry, either by crossing the two lines or by comparing slope and offset, and
 * build the segment to measure from that. No state is kept between calls.
 */
#include "detectors/suture/stitch_test.h"

#include "vision/band_warps.h"
#include "vision/checked_int.h"

#include <algorithm>
#include <cmath>

namespace vc {

namespace {

float distance(float ax, float ay, float bx, float by) {
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

bool crossing(const LineSegment& a, const LineSegment& b, cv::Point2f& p) {
    return intersectLines(a.line, b.line, p.x, p.y) == kLinesIntersect;
}

// The end of s farther from p: the second when the first is nearer.
cv::Point2f farEnd(const LineSegment& s, cv::Point2f p) {
    if (distance(s.x1, s.y1, p.x, p.y) < distance(s.x2, s.y2, p.x, p.y))
        return {s.x2, s.y2};
    return {s.x1, s.y1};
}

// Writes coverage only when it returns true, so callers start it at 0 and read it after the
// result.
bool thinStroke(const cv::Mat& mask, const LineSegment& s, int gapLimit, float* coverage) {
    const cv::Mat band = warpThinBandAroundSegment(mask, s);
    if (!isBandMostlyEmpty(band, gapLimit))
        return false;
    *coverage = centreLineCoverage(band);
    return true;
}

}  // namespace

cv::Mat warpThinBandAroundSegment(const cv::Mat& image, const LineSegment& s) {
    return warpBandAlongSegment(image, {s.x1, s.y1}, {s.x2, s.y2}, 10.f, 10.f, 10.f, 10.f);
}

float centreLineCoverage(const cv::Mat& band) {
    if (band.empty() || band.cols <= 0 || band.type() != CV_8UC1)
        return 0.f;
    // With 20 rows mid is 10, and rows 7 to 12 are read; the clamps keep a lower band inside its
    // own rows.
    const int mid = truncToInt(band.rows * 0.5 + 0.5);
    const int top = std::max(mid - 3, 0), bottom = std::min(mid + 2, band.rows - 1);
    int total = 0, start = -1, last = -1, gap = 0;
    for (int x = 0; x < band.cols; ++x) {
        bool covered = false;
        for (int y = top; y <= bottom && !covered; ++y)
            covered = band.at<unsigned char>(y, x) != 0;
        if (covered) {
            if (start < 0)
                start = x;
            last = x;
            gap = 0;
        } else if (++gap == 6 && start >= 0) {
            total += last - start;
            start = -1;
        }
    }
    if (start >= 0)
        total += last - start;
    return static_cast<float>(total) / static_cast<float>(band.cols);
}

bool isLongThreadSegment(const cv::Mat& mask, const LineSegment& segment) {
    const float w = static_cast<float>(mask.cols), h = static_cast<float>(mask.rows);
    LineSegment s = segment;
    // Both ends must be near the same border to be rejected; a stroke from the top edge to the
    // left edge goes on.
    if ((s.y1 < 7 && s.y2 < 7) || (s.y1 + 7 >= h && s.y2 + 7 >= h) || (s.x1 < 7 && s.x2 < 7) ||
        (s.x1 + 7 >= w && s.x2 + 7 >= w))
        return false;
    // An end in the top rows moves onto the top row along the line; a flat
    // line has no column to move to.
    if (s.line.kind == 1 && (s.y1 < 7 || s.y2 < 7) && std::fabs(s.line.k) >= 0.001f) {
        const float x = (7.f - s.line.b) / s.line.k;
        if (s.y1 < 7) {
            s.x1 = x;
            s.y1 = 0.f;
        } else {
            s.x2 = x;
            s.y2 = 0.f;
        }
        s.length = distance(s.x1, s.y1, s.x2, s.y2);
    }
    float coverage = 0.f;
    return thinStroke(mask, s, 4, &coverage) && coverage != 0.f;
}

bool joinCollinearPair(const LineSegment& a, const LineSegment& b, LineSegment& joined) {
    // Kinds must match first: slope and offset describe y from x in kind 1 but x from y in kind 2.
    if (a.line.kind != b.line.kind || std::fabs(a.line.k - b.line.k) >= 0.26f ||
        std::fabs(a.line.b - b.line.b) >= 5.0f)
        return false;
    joined =
        b.x1 < a.x1 ? makeSegment(b.x1, b.y1, a.x2, a.y2) : makeSegment(a.x1, a.y1, b.x2, b.y2);
    return true;
}

bool pairArmCrossesBox(const LineSegment& a, const LineSegment& b, const cv::Rect& box) {
    cv::Point2f p;
    if (!crossing(a, b, p))
        return false;
    for (const LineSegment* s : {&a, &b}) {
        const cv::Point2f e = farEnd(*s, p);
        if (segmentIntersectsRect(truncToInt(e.x), truncToInt(e.y), truncToInt(p.x),
                                  truncToInt(p.y), box))
            return true;
    }
    return false;
}

bool pairArmsAreThreads(const cv::Mat& mask, const LineSegment& a, const LineSegment& b) {
    cv::Point2f p;
    if (!crossing(a, b, p))
        return false;
    float ca = 0.f, cb = 0.f;
    if (!thinStroke(mask, replaceNearerEnd(a, p), 6, &ca) ||
        !thinStroke(mask, replaceNearerEnd(b, p), 6, &cb))
        return false;
    // One weak arm needs a strong partner: 0.9 and 0.7 pass, 0.9 and 0.55 do not.
    return ca > 0.5f && cb > 0.5f && ca + cb > 1.5f;
}

bool segmentsConnectOnLine(const cv::Mat& mask, const LineSegment& first,
                           const LineSegment& second) {
    if (first.line.kind != second.line.kind || std::fabs(first.line.k - second.line.k) > 0.35f ||
        std::fabs(first.line.b - second.line.b) > 5.0f)
        return false;
    LineSegment a = first, b = second;
    orderSegmentPair(a, b);
    float coverage = 0.f;
    return thinStroke(mask, makeSegment(a.x1, a.y1, b.x2, b.y2), 4, &coverage) && coverage != 0.f;
}

LineSegment replaceNearerEnd(LineSegment s, cv::Point2f p) {
    // The kept line still fits only if p lies on it, as a crossing does. On a tie the second end
    // stays, whereas farEnd returns the first.
    if (distance(s.x1, s.y1, p.x, p.y) <= distance(s.x2, s.y2, p.x, p.y)) {
        s.x1 = p.x;
        s.y1 = p.y;
    } else {
        s.x2 = p.x;
        s.y2 = p.y;
    }
    s.length = distance(s.x1, s.y1, s.x2, s.y2);
    return s;
}

void orderSegmentPair(LineSegment& a, LineSegment& b) {
    if (a.x1 > b.x1 || (a.x1 == b.x1 && a.y1 > b.y1))
        std::swap(a, b);
}

}  // namespace vc
