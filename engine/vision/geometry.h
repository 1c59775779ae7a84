#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace vc {

// A straight line kept in whichever slope form is well conditioned.
// kind 1: y = k * x + b (closer to horizontal); kind 2: x = k * y + b (closer
// to vertical). Callers mark "no line" with any other kind.
struct LineEquation {
    int kind = 0;
    float k = 0.f;
    float b = 0.f;
};

// Result of intersectLines.
constexpr int kLinesIntersect = 0;
constexpr int kLinesNoIntersection = 1;  // (nearly) parallel, or not a line

// Line through two points: kind 1 when |x1 - x2| >= |y1 - y2|, else kind 2.
// Two equal points give the horizontal line through them.
LineEquation lineThroughPoints(float x1, float y1, float x2, float y2);

// Line through (x, y) in direction theta (radians, 0 to 2*pi).
LineEquation lineAtAngle(float theta, float x, float y);

LineEquation perpendicularThroughPoint(const LineEquation& line, float x, float y);

// kLinesIntersect and the crossing in x, y; otherwise kLinesNoIntersection
// with x and y unchanged (parallel lines, a kind other than 1 or 2, or a
// crossing that is not finite).
int intersectLines(const LineEquation& a, const LineEquation& b, float& x, float& y);

float pointLineDistance(const LineEquation& line, float x, float y);

// The point at distance d from start along the line, on the side away from
// the reference point (per axis).
cv::Point2f stepAlongLine(const LineEquation& line, cv::Point2f start, cv::Point2f reference,
                          float d);

// Least-squares fits. All points sharing one independent coordinate (or no
// points) leave the denominator zero and k, b not finite.
LineEquation fitLineToContour(const std::vector<cv::Point>& contour, int kind);
LineEquation fitLineToPoints(const cv::Point* points, int count);
LineEquation fitLineToPoints(const std::vector<cv::Point>& points);

// The same line with rows counted from the bottom of an image of height h.
LineEquation flipLineVertically(const LineEquation& line, int h);

// Right and bottom edges excluded.
bool pointInRect(const cv::Rect& r, int x, int y);

// The box's corners truncated to integers, as two pairs: the short side at
// corner 0 and the side opposite it, each pair with its upper point first.
std::array<cv::Point, 4> rotatedRectCorners(const cv::RotatedRect& box);

// Whether the line crosses one of the rectangle's four sides (edges inclusive).
bool lineIntersectsRect(const LineEquation& line, const cv::Rect& r);

// The same for the segment between two points.
bool segmentIntersectsRect(int x1, int y1, int x2, int y2, const cv::Rect& r);

// Whether the centres of 20 consecutive rectangles never jump further than
// maxDistance between neighbours. Fewer than 20 rectangles are never steady.
bool rectCentresSteady(const std::vector<cv::Rect>& rects, float maxDistance);

// The part of r that lies inside an image of the given size (possibly empty).
cv::Rect clipRect(const cv::Rect& r, cv::Size image);

}  // namespace vc
