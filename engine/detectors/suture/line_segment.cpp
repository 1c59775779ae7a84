/*
 * Builds line segments and compares them by position, angle and order; makeSegment derives the
 * line and the length from the ends, so a segment whose ends change has to be built again.
 */
#include "detectors/suture/line_segment.h"

#include <cmath>

namespace vc {

namespace {

float distance(float ax, float ay, float bx, float by) {
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

}  // namespace

LineSegment makeSegment(float x1, float y1, float x2, float y2) {
    LineSegment s;
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    s.line = lineThroughPoints(x1, y1, x2, y2);
    s.length = distance(x1, y1, x2, y2);
    return s;
}

// Not symmetric: b has to lie within a. On one line, a from x 10 to 100 and b from 30 to 90 give
// true, and swapped they give false. First ends within 3 pixels of each other pass whatever the
// lengths.
bool isSameLine(const LineSegment& a, const LineSegment& b) {
    if (a.line.kind != b.line.kind || std::fabs(a.line.k - b.line.k) >= 0.05f ||
        std::fabs(a.line.b - b.line.b) >= 6.0f)
        return false;
    // Both reach tests compare the first ends.
    const float dx = std::fabs(b.x1 - a.x1);
    if ((a.x1 > b.x1 && dx > 3.f) || (b.x2 > a.x2 && dx > 3.f))
        return false;
    // A steep segment has hardly any reach in x, so its rows are compared as well.
    if (std::fabs(a.x1 - a.x2) < 3.f) {
        const float dy = std::fabs(b.y1 - a.y1);
        if ((a.y1 > b.y1 && dy > 3.f) || (b.y2 > a.y2 && dy > 3.f))
            return false;
    }
    return true;
}

// Both arms point away from the crossing point, so a nearly straight pair gives about pi: far ends
// at (-10, 0) and (10, 1) from it give 3.04. Lines without a crossing and arms of no length give
// 0.
float angleBetweenSegments(const LineSegment& a, const LineSegment& b) {
    float px = 0.f, py = 0.f;
    if (intersectLines(a.line, b.line, px, py) != kLinesIntersect)
        return 0.f;
    auto farEnd = [&](const LineSegment& s, float& vx, float& vy) {
        const bool firstNearer = distance(s.x1, s.y1, px, py) < distance(s.x2, s.y2, px, py);
        vx = (firstNearer ? s.x2 : s.x1) - px;
        vy = (firstNearer ? s.y2 : s.y1) - py;
    };
    float ax, ay, bx, by;
    farEnd(a, ax, ay);
    farEnd(b, bx, by);
    const float norms = std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by);
    if (norms < 0.001f)
        return 0.f;
    const float cosine = (ax * bx + ay * by) / norms;
    if (!(cosine >= -1.f && cosine <= 1.f))
        return 0.f;
    return std::acos(cosine);
}

bool lessByStartPoint(const LineSegment& a, const LineSegment& b) {
    if (a.x1 != b.x1)
        return a.x1 < b.x1;
    return a.y1 < b.y1;
}

bool lessByLength(const LineSegment& a, const LineSegment& b) { return a.length < b.length; }

}  // namespace vc
