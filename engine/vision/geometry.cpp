/*
 * Does plane geometry on pixel coordinates: builds lines from points, angles or least-squares
 * fits, intersects and measures them, and tests them against rectangles. Lines travel as
 * LineEquation values whose kind says which axis is independent, so the formulas either branch on
 * kind or swap the axes first. Building by points or by angle picks the form whose slope stays at
 * about 1 or less, which keeps later divisions and rounding well behaved. The functions share no
 * state, and failure shows in the return value, except for a fit without a solution, whose k and b
 * are not finite.
 */
#include "vision/geometry.h"

#include "vision/checked_int.h"
#include "vision/rotated_box.h"

#include <cmath>
#include <cstdlib>

namespace vc {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// Below this a slope cannot be divided by: the side test that needs it is skipped.
constexpr float kMinSlope = 1e-6f;

// Least-squares line v = k * u + b over the points.
template <typename U, typename V>
LineEquation fitSums(const cv::Point* points, int count, int kind, U u, V v) {
    // For the points (0,1), (1,3), (2,5) the sums are su 3, sv 9, suu 5 and suv 13, so den is 3 *
    // 5 - 9 = 6, k is (39 - 27) / 6 = 2 and b is (45 - 39) / 6 = 1.
    float su = 0.f, sv = 0.f, suu = 0.f, suv = 0.f;
    for (int i = 0; i < count; ++i) {
        const float pu = static_cast<float>(u(points[i]));
        const float pv = static_cast<float>(v(points[i]));
        su += pu;
        sv += pv;
        suu += pu * pu;
        suv += pu * pv;
    }
    const float n = static_cast<float>(count);
    const float den = n * suu - su * su;
    LineEquation line;
    line.kind = kind;
    line.k = (n * suv - sv * su) / den;
    line.b = (sv * suu - suv * su) / den;
    return line;
}

// Kind 2 swaps the accessors, so the same sums fit x over y. A kind other than 2 is fitted as y
// over x and stored in the result unchanged.
LineEquation fitOfKind(const cv::Point* points, int count, int kind) {
    if (kind == 2)
        return fitSums(
            points, count, 2, [](const cv::Point& p) { return p.y; },
            [](const cv::Point& p) { return p.x; });
    return fitSums(
        points, count, kind, [](const cv::Point& p) { return p.x; },
        [](const cv::Point& p) { return p.y; });
}

// The line's other coordinate at value v of one axis: direct in the form whose
// independent axis that is, solved in the other form unless its slope is too
// small to divide by. kindAlongV is the form in which v is independent (2 for
// a row, 1 for a column).
bool coordinateAt(const LineEquation& line, int kindAlongV, float v, float& out) {
    if (line.kind != 1 && line.kind != 2)
        return false;
    if (line.kind == kindAlongV) {
        out = line.k * v + line.b;
        return true;
    }
    // Solving the other form divides by its slope. On failure out keeps its old value, so callers
    // must test the result first.
    if (std::fabs(line.k) < kMinSlope)
        return false;
    out = (v - line.b) / line.k;
    return true;
}

// The four side tests shared by the line and the segment test. Besides lying
// on the side itself, a crossing must lie within [colLo, colHi] x [rowLo,
// rowHi]: for a segment that is its own extent, so that an axis-parallel
// segment does not count a crossing of its line beyond its ends.
bool crossesRectSides(const LineEquation& line, const cv::Rect& r, int colLo, int colHi, int rowLo,
                      int rowHi) {
    // The far sides sit at r.y + r.height and r.x + r.width, one past the last pixel, and count as
    // part of the rectangle here, unlike in pointInRect.
    const int rows[2] = {r.y, r.y + r.height};
    for (int row : rows) {
        float col = 0.f;
        if (!coordinateAt(line, 2, static_cast<float>(row), col))
            continue;
        const int c = roundToInt(col);
        if (c >= r.x && c <= r.x + r.width && c >= colLo && c <= colHi && row >= rowLo &&
            row <= rowHi)
            return true;
    }
    // A horizontal line has no single column at a given row, so the loop above skips it and only
    // these two sides can report it. For a vertical line the roles are reversed.
    const int cols[2] = {r.x, r.x + r.width};
    for (int col : cols) {
        float row = 0.f;
        if (!coordinateAt(line, 1, static_cast<float>(col), row))
            continue;
        const int y = roundToInt(row);
        if (y >= r.y && y <= r.y + r.height && y >= rowLo && y <= rowHi && col >= colLo &&
            col <= colHi)
            return true;
    }
    return false;
}

}  // namespace

LineEquation lineThroughPoints(float x1, float y1, float x2, float y2) {
    LineEquation line;
    if (std::fabs(x1 - x2) >= std::fabs(y1 - y2)) {
        line.kind = 1;
        // In this branch equal x values imply equal y values, so the zero slope is used just for
        // coinciding points. The other branch needs no such check, because there the y difference
        // is strictly the larger one.
        line.k = (x1 == x2) ? 0.f : (y2 - y1) / (x2 - x1);
        line.b = y1 - line.k * x1;
    } else {
        line.kind = 2;
        line.k = (x2 - x1) / (y2 - y1);
        line.b = x1 - line.k * y1;
    }
    return line;
}

// Splits the circle into eighths at multiples of pi/4 and takes the tangent of the angle to the
// nearest axis, so the slope stays within about -1 to 1. For theta = 2.0 the third case applies:
// kind 2 with k = -tan(0.4292), about -0.458, which is cos(2) / sin(2). The intercept starts at 0
// and is set at the end, once the form is known.
LineEquation lineAtAngle(float theta, float x, float y) {
    LineEquation line;
    if (theta <= 0.7853982f) {
        line = {1, std::tan(theta), 0.f};
    } else if (theta <= 1.5707964f) {
        line = {2, std::tan(1.5707964f - theta), 0.f};
    } else if (theta <= 2.3561945f) {
        line = {2, -std::tan(theta - 1.5707964f), 0.f};
    } else if (theta <= 3.1415927f) {
        line = {1, -std::tan(3.1415927f - theta), 0.f};
    } else if (theta <= 3.926991f) {
        line = {1, std::tan(theta - 3.1415927f), 0.f};
    } else if (theta <= 4.712389f) {
        line = {2, std::tan(4.712389f - theta), 0.f};
    } else if (theta <= 5.4977875f) {
        line = {2, -std::tan(theta - 4.712389f), 0.f};
    } else {
        line = {1, -std::tan(6.2831855f - theta), 0.f};
    }
    line.b = (line.kind == 1) ? y - line.k * x : x - line.k * y;
    return line;
}

// Turns the line into a direction vector, (1, k) or (k, 1), takes its angle, adds a quarter turn
// and lets lineAtAngle choose the form. A horizontal line gives alpha 0, then pi/2, and so the
// vertical line through the point.
LineEquation perpendicularThroughPoint(const LineEquation& line, float x, float y) {
    const float dx = (line.kind == 1) ? 1.f : line.k;
    const float dy = (line.kind == 1) ? line.k : 1.f;
    float alpha = 0.f;
    if (dx > 0.f && dy >= 0.f)
        alpha = std::atan(dy / dx);
    else if (dx <= 0.f && dy > 0.f)
        alpha = std::atan(-dx / dy) + kHalfPi;
    else if (dx < 0.f && dy <= 0.f)
        alpha = std::atan(dy / dx) + kPi;
    else if (dx >= 0.f && dy < 0.f)
        alpha = std::atan(-dx / dy) + 3.f * kHalfPi;
    alpha += kHalfPi;
    // lineAtAngle expects at most a full turn. With kind 1 and k = -0.5 alpha is about 5.82,
    // becomes 7.39 after the quarter turn and wraps to 1.107, which gives kind 2 with k = 0.5.
    if (alpha > 2.f * kPi)
        alpha -= 2.f * kPi;
    return lineAtAngle(alpha, x, y);
}

// Substitutes one equation into the other, with one case for each pairing of forms. For y = 0.5x +
// 1 and x = 0.5y + 1 the mixed case gives y = (0.5 + 1) / (1 - 0.25) = 2 and x = 2.
int intersectLines(const LineEquation& a, const LineEquation& b, float& x, float& y) {
    float ix = 0.f, iy = 0.f;
    if (a.kind == 1 && b.kind == 1) {
        if (std::fabs(a.k - b.k) < 0.001f)
            return kLinesNoIntersection;
        ix = (b.b - a.b) / (a.k - b.k);
        iy = a.k * ix + a.b;
    } else if (a.kind == 1 && b.kind == 2) {
        // With mixed forms, parallel lines have slopes that are reciprocals, so their product is 1
        // and the denominator vanishes. Comparing the slopes themselves would not detect this.
        if (std::fabs(1.f - b.k * a.k) < 0.001f)
            return kLinesNoIntersection;
        iy = (a.k * b.b + a.b) / (1.f - a.k * b.k);
        ix = b.k * iy + b.b;
    } else if (a.kind == 2 && b.kind == 2) {
        if (std::fabs(a.k - b.k) < 0.001f)
            return kLinesNoIntersection;
        iy = (b.b - a.b) / (a.k - b.k);
        ix = a.k * iy + a.b;
    } else if (a.kind == 2 && b.kind == 1) {
        if (std::fabs(1.f - b.k * a.k) < 0.001f)
            return kLinesNoIntersection;
        iy = (b.k * a.b + b.b) / (1.f - a.k * b.k);
        ix = a.k * iy + a.b;
    } else {
        return kLinesNoIntersection;
    }
    if (!std::isfinite(ix) || !std::isfinite(iy))
        return kLinesNoIntersection;
    // The outputs are written only after every check has passed, which is what leaves them
    // unchanged on failure.
    x = ix;
    y = iy;
    return kLinesIntersect;
}

float pointLineDistance(const LineEquation& line, float x, float y) {
    // Kind 2 is kind 1 with the axes exchanged.
    const float u = (line.kind == 1) ? x : y;
    const float v = (line.kind == 1) ? y : x;
    // An almost axis-parallel line is measured straight along v, since the division by k below
    // would blow up.
    if (std::fabs(line.k) < 0.001f)
        return std::fabs(v - line.b);
    // The offsets to the line along both axes are the legs of a right triangle whose hypotenuse
    // lies on the line, and the distance is its height. For y = x and the point (2, 0) both legs
    // are 2, giving sin(45 degrees) * 2, about 1.414.
    const float along = line.k * u + line.b - v;
    const float across = std::fabs((v - line.b) / line.k - u);
    if (across < 0.01f)
        return 0.f;
    return std::sin(std::atan(std::fabs(along) / across)) * across;
}

cv::Point2f stepAlongLine(const LineEquation& line, cv::Point2f start, cv::Point2f reference,
                          float d) {
    // Scales the direction (1, k) to length d. With k = 0.75 and d = 5, s is 1.25 and the steps
    // are 4 and 3, so start (10, 10) with reference (0, 0) gives (14, 13). The slope's sign is
    // dropped and the reference sets the direction on each axis, so the result stays on the line
    // when the reference is another point of it. d must not be negative, as fabs acts on one step
    // only.
    const float s = std::sqrt(line.k * line.k + 1.f);
    float stepX = 0.f, stepY = 0.f;
    if (line.kind == 1) {
        stepX = d / s;
        stepY = std::fabs(line.k * d / s);
    } else if (line.kind == 2) {
        stepY = d / s;
        stepX = std::fabs(line.k * d / s);
    } else {
        return start;
    }
    const float x = (reference.x > start.x) ? start.x - stepX : start.x + stepX;
    const float y = (reference.y > start.y) ? start.y - stepY : start.y + stepY;
    return {x, y};
}

LineEquation fitLineToContour(const std::vector<cv::Point>& contour, int kind) {
    return fitOfKind(contour.data(), static_cast<int>(contour.size()), kind);
}

LineEquation fitLineToPoints(const cv::Point* points, int count) {
    if (points == nullptr || count < 0)
        count = 0;
    // Adds up the movement between neighbouring points, so their order matters and the total is
    // not the overall extent. The points (0,0), (1,5), (0,10) give 2 against 10 and are fitted as
    // kind 2; a tie goes to kind 1. The differences are taken in 64 bits so that distant
    // coordinates cannot overflow.
    long long sumDx = 0, sumDy = 0;
    for (int i = 1; i < count; ++i) {
        sumDx += std::llabs(static_cast<long long>(points[i].x) - points[i - 1].x);
        sumDy += std::llabs(static_cast<long long>(points[i].y) - points[i - 1].y);
    }
    const int kind = (count >= 2 && sumDx < sumDy) ? 2 : 1;
    return fitOfKind(points, count, kind);
}

LineEquation fitLineToPoints(const std::vector<cv::Point>& points) {
    return fitLineToPoints(points.data(), static_cast<int>(points.size()));
}

// Substitutes y = h - 1 - y' into the equation. With h = 100, y = 0.5x + 10 becomes y' = -0.5x +
// 89: at x = 20, row 20 maps to row 79. Rule out "no line" before calling, because a kind other
// than 1 comes back as 2.
LineEquation flipLineVertically(const LineEquation& line, int h) {
    const float last = static_cast<float>(h - 1);
    if (line.kind == 1)
        return {1, -line.k, last - line.b};
    return {2, -line.k, line.b + line.k * last};
}

bool pointInRect(const cv::Rect& r, int x, int y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

std::array<cv::Point, 4> rotatedRectCorners(const cv::RotatedRect& box) {
    const std::array<cv::Point2f, 4> f = legacyBoxCorners(box);
    std::array<cv::Point, 4> c;
    for (int i = 0; i < 4; ++i)
        c[i] = {truncToInt(f[i].x), truncToInt(f[i].y)};

    auto dist2 = [](const cv::Point& a, const cv::Point& b) {
        const double dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy;
    };
    // Finds the end of the short side that starts at corner 0; a tie keeps the lower index. For
    // the corners (0,10), (0,0), (4,0), (4,10) the nearest is corner 3, so the pairs are 0 with 3
    // and 1 with 2.
    int nearest = 1;
    for (int i = 2; i < 4; ++i)
        if (dist2(c[i], c[0]) < dist2(c[nearest], c[0]))
            nearest = i;

    std::array<cv::Point, 4> out;
    out[0] = c[0];
    out[1] = c[nearest];
    int next = 2;
    for (int i = 1; i < 4; ++i)
        if (i != nearest)
            out[next++] = c[i];
    if (out[1].y < out[0].y)
        std::swap(out[0], out[1]);
    if (out[3].y < out[2].y)
        std::swap(out[2], out[3]);
    return out;
}

bool lineIntersectsRect(const LineEquation& line, const cv::Rect& r) {
    // A line has no ends, so very wide limits stand in for the extent.
    return crossesRectSides(line, r, -kIntLimit, kIntLimit, -kIntLimit, kIntLimit);
}

bool segmentIntersectsRect(int x1, int y1, int x2, int y2, const cv::Rect& r) {
    // Both coordinates are swapped together to keep each end intact; afterwards x1 to x2 is a
    // valid column range. Only the sides are tested, so a segment wholly inside the rectangle that
    // touches none of them gives false.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const LineEquation line = lineThroughPoints(static_cast<float>(x1), static_cast<float>(y1),
                                                static_cast<float>(x2), static_cast<float>(y2));
    return crossesRectSides(line, r, x1, x2, std::min(y1, y2), std::max(y1, y2));
}

bool rectCentresSteady(const std::vector<cv::Rect>& rects, float maxDistance) {
    if (rects.size() < 20)
        return false;
    // Looks at the 19 neighbouring pairs of the first 20 entries; later ones have no influence.
    // Since each step is judged alone, a slow drift passes even if the total movement is large. A
    // step of exactly maxDistance is accepted.
    for (int i = 0; i < 19; ++i) {
        const cv::Rect& a = rects[i];
        const cv::Rect& b = rects[i + 1];
        const float dx = static_cast<float>((a.x + a.width / 2) - (b.x + b.width / 2));
        const float dy = static_cast<float>((a.y + a.height / 2) - (b.y + b.height / 2));
        if (std::sqrt(dx * dx + dy * dy) > maxDistance)
            return false;
    }
    return true;
}

cv::Rect clipRect(const cv::Rect& r, cv::Size image) {
    // Without an overlap OpenCV's intersection is the all-zero rectangle, so loops over the result
    // simply do not run. A rectangle (-5, 10, 20, 20) in a 100 x 100 image becomes (0, 10, 15,
    // 20).
    return r & cv::Rect(0, 0, image.width, image.height);
}

}  // namespace vc
