/*
 * Checks the integer conversions, the line routines and the rectangle routines against
 * hand-computed cases. A line is held in one of two forms, kind 1 for y = kx + b and kind 2 for x
 * = ky + b, so that k stays small for flat and steep lines alike. The tests go from building lines
 * through combining, measuring and fitting them to testing points, lines and segments against
 * rectangles. Most are tables of cases that share no state, so a new case can be added as one row.
 */
#include "vision/checked_int.h"
#include "vision/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vc::LineEquation;

namespace {

void expectLine(const LineEquation& got, int kind, float k, float b, const char* what) {
    // The trace adds the label to a failure, since the failing line would otherwise be the same
    // for all callers.
    SCOPED_TRACE(what);
    EXPECT_EQ(got.kind, kind);
    EXPECT_NEAR(got.k, k, 1e-4);
    EXPECT_NEAR(got.b, b, 1e-3);
}

}  // namespace

TEST(CheckedInt, TruncatesRoundsAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The round column fits adding 0.5 and then truncating toward zero: -2.7 becomes -2.2 and then
    // -2, where rounding to nearest would give -3. Values outside the int range and the infinities
    // saturate at kIntLimit with their sign, and NaN maps to the negative limit.
    struct Case {
        double v;
        int trunc;
        int round;
    } cases[] = {
        {2.7, 2, 3},
        {-2.7, -2, -2},
        {2.5, 2, 3},
        {-2.5, -2, -2},
        {-0.4, 0, 0},
        {3e9, vc::kIntLimit, vc::kIntLimit},
        {inf, vc::kIntLimit, vc::kIntLimit},
        {-inf, -vc::kIntLimit, -vc::kIntLimit},
        {nan, -vc::kIntLimit, -vc::kIntLimit},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vc::truncToInt(c.v), c.trunc) << c.v;
        EXPECT_EQ(vc::roundToInt(c.v), c.round) << c.v;
    }
}

// The larger spread picks the form, and a tie goes to kind 1. From (4, 2) to (1, 8) x changes by
// -3 and y by 6, so k = -3 / 6 = -0.5 and b = 4 + 0.5 * 2 = 5. Equal points give the horizontal
// through them instead of a division by zero.
TEST(LineGeometry, LineThroughPointsChoosesTheWellConditionedForm) {
    expectLine(vc::lineThroughPoints(0, 0, 10, 10), 1, 1.f, 0.f, "equal spreads: kind 1");
    expectLine(vc::lineThroughPoints(0, 0, 1, 10), 2, 0.1f, 0.f, "steep: kind 2");
    expectLine(vc::lineThroughPoints(2, 3, 8, 6), 1, 0.5f, 2.f, "shallow");
    expectLine(vc::lineThroughPoints(4, 2, 1, 8), 2, -0.5f, 5.f, "steep, falling");
    // Two equal points used to divide zero by zero.
    expectLine(vc::lineThroughPoints(5, 7, 5, 7), 1, 0.f, 7.f, "equal points");
}

TEST(LineGeometry, LineAtAngleByOctant) {
    // Angles are in radians. Up to 45 degrees from the x axis k is the tangent, beyond that the
    // line switches to kind 2 and k is the cotangent. For 5.0 the tangent is -3.38, so k = 1 /
    // -3.38 = -0.2958, while 6.0 is flat again and keeps its tangent, -0.2910.
    struct Case {
        float theta;
        int kind;
        float k;
    } cases[] = {
        {0.f, 1, 0.f},
        {0.5235988f, 1, 0.57735f},
        {0.7853982f, 1, 1.f},
        {1.0471976f, 2, 0.57735f},
        {1.5707964f, 2, 0.f},
        {2.0943951f, 2, -0.57735f},
        {2.6179938f, 1, -0.57735f},
        {3.1415927f, 1, 0.f},
        {3.6651914f, 1, 0.57735f},
        {4.712389f, 2, 0.f},
        {5.0f, 2, -0.29581f},
        {6.0f, 1, -0.29101f},
    };
    for (const auto& c : cases) {
        const LineEquation l = vc::lineAtAngle(c.theta, 7.f, 2.f);
        SCOPED_TRACE(c.theta);
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_NEAR(l.k, c.k, 1e-4);
        // The line passes through the point it was built on.
        EXPECT_NEAR(l.b, c.kind == 1 ? 2.f - l.k * 7.f : 7.f - l.k * 2.f, 1e-5);
    }
}

// The result may change its kind, so callers must read kind again and not reuse that of the input.
// For x = 0.5y + 2 the direction is (0.5, 1), the perpendicular has slope -0.5, and passing
// through (4, 6) gives b = 6 + 2 = 8.
TEST(LineGeometry, PerpendicularThroughPoint) {
    // y = 3 -> the vertical x = 5
    expectLine(vc::perpendicularThroughPoint({1, 0.f, 3.f}, 5, 3), 2, 0.f, 5.f, "horizontal");
    // x = 0.5 y + 2 -> slope -0.5 through (4, 6)
    expectLine(vc::perpendicularThroughPoint({2, 0.5f, 2.f}, 4, 6), 1, -0.5f, 8.f, "steep");
    // y = 2x -> y = -0.5x + 5 through (4, 3)
    expectLine(vc::perpendicularThroughPoint({1, 2.f, 0.f}, 4, 3), 1, -0.5f, 5.f, "rising");
    // x = 4 -> the horizontal y = 9
    expectLine(vc::perpendicularThroughPoint({2, 0.f, 4.f}, 4, 9), 1, 0.f, 9.f, "vertical");
}

TEST(LineGeometry, IntersectLines) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        LineEquation a, b;
        int result;
        float x, y;
        const char* what;
    } cases[] = {
        {{1, 1, 0}, {1, 1, 1}, 1, 0, 0, "y = x, y = x + 1: parallel"},
        {{1, 1, 0}, {1, 1.0005f, 3}, 1, 0, 0, "nearly parallel"},
        {{1, 1, 0}, {2, 0, 2}, 0, 2, 2, "y = x, x = 2"},
        {{2, 0, 2}, {1, 1, 0}, 0, 2, 2, "x = 2, y = x"},
        {{1, 2, 1}, {2, 0.5f, 3}, 1, 0, 0, "y = 2x + 1 and x = 0.5y + 3 are parallel"},
        {{2, 0.5f, 1}, {2, -0.5f, 5}, 0, 3, 4, "two steep lines"},
        {{1, 0.5f, 1}, {1, -1, 7}, 0, 4, 3, "two shallow lines"},
        {{0, 1, 0}, {1, 2, 0}, 1, 0, 0, "no line: failure, not stale success"},
        {{1, 1, 0}, {3, 0, 2}, 1, 0, 0, "unknown kind"},
        {{1, nan, 0}, {2, 0, 2}, 1, 0, 0, "not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These start values are no result of any case, so they show that a failed call leaves
        // both outputs untouched. A caller must test the return value before reading them.
        float x = -77.f, y = -88.f;
        EXPECT_EQ(vc::intersectLines(c.a, c.b, x, y), c.result);
        EXPECT_NEAR(x, c.result == 0 ? c.x : -77.f, 1e-4);
        EXPECT_NEAR(y, c.result == 0 ? c.y : -88.f, 1e-4);
    }
}

TEST(LineGeometry, PointLineDistance) {
    // For kind 1 the distance is |kx - y + b| / sqrt(k * k + 1), and kind 2 swaps x and y. The
    // last case gives 10 / sqrt(1.25) = 8.94427.
    struct Case {
        LineEquation l;
        float x, y, d;
    } cases[] = {
        {{1, 0, 0}, 3, 4, 4.f}, {{1, 1, 1}, 0, 0, 0.70711f}, {{1, 1, 1}, 1, 2, 0.f},
        {{2, 0, 3}, 7, 1, 4.f}, {{2, 1, 0}, 0, 2, 1.41421f}, {{1, -0.5f, 10}, 0, 0, 8.94427f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(vc::pointLineDistance(c.l, c.x, c.y), c.d, 1e-4) << c.x << "," << c.y;
}

TEST(LineGeometry, StepAlongLineMovesAwayFromTheReference) {
    // Of the two points at distance d, the one farther from ref is wanted. In the last case one
    // unit of y is sqrt(1.25) along the line, so sqrt(5) is two units: the candidates are (5, 0)
    // and (3, 4), and (3, 4) lies nearer to (0, 10).
    struct Case {
        LineEquation l;
        cv::Point2f start, ref;
        float d;
        cv::Point2f want;
    } cases[] = {
        {{1, 0, 5}, {10, 5}, {20, 5}, 3, {7, 5}},
        {{1, 1, 0}, {0, 0}, {-1, -1}, std::sqrt(2.f), {1, 1}},
        {{1, 1, 0}, {0, 0}, {1, 1}, std::sqrt(2.f), {-1, -1}},
        {{2, 0, 5}, {5, 10}, {5, 0}, 4, {5, 14}},
        {{2, -0.5f, 5}, {4, 2}, {0, 10}, std::sqrt(5.f), {5, 0}},
    };
    for (const auto& c : cases) {
        const cv::Point2f p = vc::stepAlongLine(c.l, c.start, c.ref, c.d);
        EXPECT_NEAR(p.x, c.want.x, 1e-4);
        EXPECT_NEAR(p.y, c.want.y, 1e-4);
    }
}

// fitLineToContour takes the kind from its caller, while fitLineToPoints picks it from the larger
// spread. The same rising points therefore come out as y = 2x + 1 in one and x = 0.5y - 0.5 in the
// other. For steep the means are x = 3.8 and y = 2, the slope is 5 / 10 = 0.5, and b = 3.8 - 1 =
// 2.8.
TEST(LineGeometry, LeastSquaresFits) {
    const std::vector<cv::Point> rising = {{0, 1}, {1, 3}, {2, 5}, {3, 7}, {4, 9}};
    expectLine(vc::fitLineToContour(rising, 1), 1, 2.f, 1.f, "contour, kind 1");
    const std::vector<cv::Point> shallow = {{0, 1}, {2, 2}, {4, 3}, {6, 4}, {8, 5}};
    expectLine(vc::fitLineToPoints(shallow), 1, 0.5f, 1.f, "points, x spread larger");
    expectLine(vc::fitLineToPoints(rising), 2, 0.5f, -0.5f, "points, y spread larger");
    const std::vector<cv::Point> steep = {{3, 0}, {3, 1}, {4, 2}, {4, 3}, {5, 4}};
    expectLine(vc::fitLineToPoints(steep), 2, 0.5f, 2.8f, "points, y spread larger");
    expectLine(vc::fitLineToContour(steep, 2), 2, 0.5f, 2.8f, "contour, kind 2");

    // One shared x: the kind-1 denominator is zero, nothing finite comes out.
    const LineEquation vertical = vc::fitLineToContour({{2, 0}, {2, 5}, {2, 9}}, 1);
    // A fit that cannot be solved is reported through a non-finite k and not by a return code, so
    // callers have to test the coefficients before using them.
    EXPECT_FALSE(std::isfinite(vertical.k));
    const LineEquation single = vc::fitLineToPoints(std::vector<cv::Point>{{4, 4}});
    EXPECT_EQ(single.kind, 1);
    EXPECT_FALSE(std::isfinite(single.k));
}

TEST(LineGeometry, FlipLineVerticallyKeepsThePointsOfTheLine) {
    // Row y becomes 100 - 1 - y, so y = 0.5x + 10 turns into 99 - 10 - 0.5x = 89 - 0.5x. Kind 2
    // puts 99 - y in place of y, which gives b = 49.5 + 10 = 59.5.
    expectLine(vc::flipLineVertically({1, 0.5f, 10}, 100), 1, -0.5f, 89.f, "kind 1");
    const LineEquation f = vc::flipLineVertically({2, 0.5f, 10}, 100);
    expectLine(f, 2, -0.5f, 59.5f, "kind 2");
    // (20, 20) lies on x = 0.5y + 10; counted from the bottom its row is 79.
    EXPECT_NEAR(f.k * 79.f + f.b, 20.f, 1e-4);
}

TEST(RectGeometry, PointInRectExcludesRightAndBottomEdges) {
    // The rectangle covers x from 10 to 14 and y from 20 to 24, so (14, 24) is the last point
    // inside.
    const cv::Rect r(10, 20, 5, 5);
    struct Case {
        int x, y;
        bool in;
    } cases[] = {
        {10, 20, true},  {14, 24, true}, {15, 22, false},
        {12, 25, false}, {9, 22, false}, {12, 19, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vc::pointInRect(r, c.x, c.y), c.in) << c.x << "," << c.y;
}

TEST(RectGeometry, RotatedRectCornersPairTheShortSides) {
    // As cv::minAreaRect gives a 20 x 10 upright rectangle centred at (20, 15).
    const auto c = vc::rotatedRectCorners(cv::RotatedRect({20, 15}, {10, 20}, 90));
    // Entries 0 and 1 are the ends of one short side and entries 2 and 3 those of the opposite
    // one, with the smaller y first in each pair. Code that joins 0 with 2 and 1 with 3 gets the
    // long sides.
    const cv::Point want[4] = {{30, 10}, {30, 20}, {10, 10}, {10, 20}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c[i], want[i]) << i;

    // A box tilted by 45 degrees, long side 40 and short side 20.
    const auto d = vc::rotatedRectCorners(cv::RotatedRect({100, 100}, {40, 20}, -45));
    // The tolerance of 1.5 allows for corners placed on whole pixels, which can shift both ends of
    // a side.
    EXPECT_NEAR(cv::norm(d[0] - d[1]), 20.0, 1.5);  // the short side first
    EXPECT_NEAR(cv::norm(d[2] - d[3]), 20.0, 1.5);
    EXPECT_LE(d[0].y, d[1].y);
    EXPECT_LE(d[2].y, d[3].y);
}

TEST(RectGeometry, LineIntersectsRect) {
    const cv::Rect r(10, 10, 20, 20);
    // The line is infinite here, and the sides count as hit at 10 + 20 = 30 too, unlike the right
    // and bottom edges in pointInRect. With slope 1e-7 the line y = 15 would meet the top side at
    // x = -5 / 1e-7 = -50000000, far beyond an integer pixel position of use.
    struct Case {
        LineEquation l;
        bool hit;
        const char* what;
    } cases[] = {
        {{1, 0, 15}, true, "horizontal through the middle (no top/bottom test)"},
        {{1, 0, 40}, false, "horizontal below"},
        {{1, 0, 30}, true, "along the bottom edge"},
        {{2, 0, 20}, true, "vertical through the middle"},
        {{2, 0, 5}, false, "vertical to the left (no left/right test)"},
        {{2, 0, 30}, true, "vertical on the right edge"},
        {{1, 1, 0}, true, "diagonal through the corners"},
        {{1, 1, 100}, false, "diagonal far away"},
        {{1, 1e-7f, 15}, true, "nearly horizontal: no division by the tiny slope"},
        {{0, 0, 15}, false, "no line"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vc::lineIntersectsRect(c.l, r), c.hit) << c.what;
}

TEST(RectGeometry, SegmentIntersectsRect) {
    const cv::Rect r(10, 10, 20, 20);
    // A hit means that the segment meets a side, so one wholly inside gives false and containment
    // needs its own test. The line from (0, 10) to (9, 11) would reach x = 10 at y = 11.1, within
    // the left side, but the segment stops at x = 9.
    struct Case {
        int x1, y1, x2, y2;
        bool hit;
        const char* what;
    } cases[] = {
        {0, 15, 12, 15, true, "horizontal into the rectangle"},
        {12, 15, 0, 15, true, "the same, ends given the other way"},
        {0, 15, 5, 15, false, "horizontal, ending before the left side"},
        {20, 0, 20, 10, true, "vertical reaching the top side"},
        {20, 0, 20, 5, false, "vertical, ending above the top side"},
        {0, 0, 10, 10, true, "diagonal touching the corner"},
        {0, 0, 9, 9, false, "diagonal ending short of the corner"},
        {0, 10, 9, 11, false, "shallow, its line crosses the left side past its end"},
        {0, 10, 10, 11, true, "shallow, reaching the left side"},
        {15, 15, 25, 25, false, "wholly inside crosses no side"},
        {0, 40, 40, 0, true, "crossing diagonal"},
        {5, 5, 5, 5, false, "a point outside"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vc::segmentIntersectsRect(c.x1, c.y1, c.x2, c.y2, r), c.hit) << c.what;
}

TEST(RectGeometry, RectCentresSteadyComparesNeighbours) {
    // Half sizes are integer: 21 / 2 = 10 and 11 / 2 = 5.
    std::vector<cv::Rect> rects(20, cv::Rect(100, 100, 21, 11));  // centre (110, 105)
    EXPECT_TRUE(vc::rectCentresSteady(rects, 0.f));
    rects[10].x += 5;  // a jump of exactly 5 there and back
    EXPECT_TRUE(vc::rectCentresSteady(rects, 5.f));
    EXPECT_FALSE(vc::rectCentresSteady(rects, 4.9f));
    rects[10].x -= 5;
    // The width 31 halves to 15, so the last centre moves from x = 110 to 115. A jump equal to the
    // limit still counts as steady.
    rects[19].width = 31;  // integer half moves the centre by 5
    EXPECT_TRUE(vc::rectCentresSteady(rects, 5.f));
    EXPECT_FALSE(vc::rectCentresSteady(rects, 4.99f));
    // With 19 rectangles the answer is false even for a generous limit, because too short a
    // history cannot prove steadiness.
    rects.resize(19);
    EXPECT_FALSE(vc::rectCentresSteady(rects, 100.f));
}

TEST(RectGeometry, ClipRect) {
    // The right edge -5 + 20 = 15 is cut to 10 and the bottom edge -5 + 8 = 3 stays, leaving 10 x
    // 3 from the origin.
    EXPECT_EQ(vc::clipRect({-5, -5, 20, 8}, {10, 10}), cv::Rect(0, 0, 10, 3));
    EXPECT_EQ(vc::clipRect({8, 8, 5, 5}, {10, 10}), cv::Rect(8, 8, 2, 2));
    EXPECT_TRUE(vc::clipRect({20, 0, 5, 5}, {10, 10}).empty());
    // A negative width has to come out empty, so that it cannot reach an image as a region of
    // interest.
    EXPECT_TRUE(vc::clipRect({2, 2, -3, 4}, {10, 10}).empty());
}
