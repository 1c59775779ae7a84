/*
 * Turns a stroke mask into straight pieces by cutting it with black lines and fitting a rotated
 * box to each remaining blob. In one path splitMaskIntoSegments returns centre lines as a flat
 * list, two points per piece, and mergeCollinearSegments groups such pairs by slope and chains
 * them end to end into longer segments. In the other, findSlantedSegments cuts along rows only and
 * keeps pieces by tilt and position, and findThreadGroup looks among pieces of that type for
 * enough that share a line passing near a target. The cuts are made on a clone, so the caller's
 * mask is unchanged.
 */
#include "detectors/suture/thread_segments.h"

#include "vision/checked_int.h"
#include "vision/rotated_box.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vc {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The minus undoes the sign flip that findSlantedSegments applies to the box angle.
LineEquation lineAtDegrees(float angle, float x, float y) {
    return lineAtAngle(static_cast<float>(-angle * kPi / 180.0), x, y);
}

// The outer contours of a cut mask, in the scanner's order.
std::vector<std::vector<cv::Point>> topLevelContours(cv::Mat& cut) {
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(cut, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
    std::vector<std::vector<cv::Point>> top;
    // Element 0 of a hierarchy entry is the next contour on the same level, so holes and nested
    // contours are skipped. An empty result starts at -1, as there is no entry 0 to read.
    for (int i = contours.empty() ? -1 : 0; i >= 0; i = hierarchy[i][0])
        top.push_back(std::move(contours[i]));
    return top;
}

cv::Mat cutWithGrid(const cv::Mat& mask, int step, bool columns) {
    cv::Mat cut = mask.clone();
    cv::rectangle(cut, cv::Rect(0, 0, cut.cols, cut.rows), cv::Scalar(0), 1);
    // Whole steps only: 100 rows with step 18 give lines at 0, 18, 36, 54 and 72, and the last
    // cell takes the remaining rows.
    for (int i = 0; i < cut.rows / step; ++i)
        cv::line(cut, {0, i * step}, {cut.cols - 1, i * step}, cv::Scalar(0), 1, cv::LINE_8);
    if (columns)
        for (int i = 0; i < cut.cols / step; ++i)
            cv::line(cut, {i * step, 0}, {i * step, cut.rows - 1}, cv::Scalar(0), 1, cv::LINE_8);
    return cut;
}

cv::Point2f midpoint(cv::Point2f a, cv::Point2f b) { return (a + b) * 0.5f; }

// The centre line of a box: between the midpoints of its two short sides.
void appendCentreLine(const cv::RotatedRect& box, std::vector<cv::Point2f>& points) {
    const std::array<cv::Point2f, 4> c = legacyBoxCorners(box);
    if (cv::norm(c[1] - c[2]) > cv::norm(c[0] - c[1])) {
        points.push_back(midpoint(c[0], c[1]));
        points.push_back(midpoint(c[2], c[3]));
    } else {
        points.push_back(midpoint(c[1], c[2]));
        points.push_back(midpoint(c[3], c[0]));
    }
}

// A segment with its ends ordered: smaller x first, on equal x smaller y.
LineSegment orderedSegment(cv::Point2f a, cv::Point2f b) {
    if (b.x < a.x || (b.x == a.x && b.y < a.y))
        std::swap(a, b);
    return makeSegment(a.x, a.y, b.x, b.y);
}

float truncatedDistance(float ax, float ay, float bx, float by) {
    // Ends are cut to whole pixels first, so x of 11.0 and 11.9 are 0 apart but 10.9 and 11.0 are
    // 1 apart.
    const float dx = static_cast<float>(truncToInt(ax) - truncToInt(bx));
    const float dy = static_cast<float>(truncToInt(ay) - truncToInt(by));
    return std::sqrt(dx * dx + dy * dy);
}

// Chains the members of one group, sorted by first end, and appends every
// chain longer than minLength.
void chainGroup(const std::vector<LineSegment>& group, int minLength,
                std::vector<LineSegment>& out) {
    std::vector<bool> chained(group.size(), false);
    for (size_t a = 0; a < group.size(); ++a) {
        if (chained[a])
            continue;
        chained[a] = true;
        size_t current = a;
        bool added = true;
        // Each sweep may extend the chain several times, and the loop ends when one adds nothing.
        // It terminates because every extension marks another piece as chained.
        while (added) {
            added = false;
            float best = FLT_MAX;
            for (size_t b = 0; b < group.size(); ++b) {
                if (b == current || chained[b])
                    continue;
                // Measures from the current second end to the candidate's first end, which relies
                // on orderedSegment having ordered both.
                const float d = truncatedDistance(group[current].x2, group[current].y2, group[b].x1,
                                                  group[b].y1);
                // The chain moves on at once while best stays for the rest of the sweep. After a
                // step of 6 px, a piece 3 px from the new end joins now, but one 7 px away waits
                // for the next sweep, which resets best.
                if (d < best && d < 8.0f) {
                    chained[b] = true;
                    current = b;
                    best = d;
                    added = true;
                }
            }
        }
        const LineSegment& first = group[a];
        const LineSegment& last = group[current];
        const float length = truncatedDistance(first.x1, first.y1, last.x2, last.y2);
        if (length > static_cast<float>(minLength)) {
            LineSegment s = orderedSegment({first.x1, first.y1}, {last.x2, last.y2});
            // Replaces the length from makeSegment, so the final sort by length uses the same
            // whole-pixel measure as the threshold.
            s.length = length;
            out.push_back(s);
        }
    }
}

}  // namespace

std::vector<cv::Point2f> splitMaskIntoSegments(const cv::Mat& mask, float maxWidth) {
    std::vector<cv::Point2f> points;
    if (mask.empty() || mask.type() != CV_8UC1)
        return points;
    cv::Mat cut = cutWithGrid(mask, 18, true);
    for (const auto& contour : topLevelContours(cut)) {
        const cv::RotatedRect box = minAreaRectLegacy(contour);
        const float shortSide = std::min(box.size.width, box.size.height);
        const float longSide = std::max(box.size.width, box.size.height);
        if (shortSide < maxWidth && longSide > 9.9f)
            appendCentreLine(box, points);
    }
    return points;
}

std::vector<LineSegment> mergeCollinearSegments(std::vector<cv::Point2f> points,
                                                const cv::Mat& mask) {
    // Two percent of the mask width, rounded: 640 columns give 13. Only the width of the mask is
    // used here.
    const int minLength = truncToInt(mask.cols * 0.02 + 0.5);
    const size_t n = points.size() / 2;
    std::vector<LineSegment> pieces;
    pieces.reserve(n);
    for (size_t i = 0; i < n; ++i)
        pieces.push_back(orderedSegment(points[2 * i], points[2 * i + 1]));
    points.clear();

    std::vector<bool> free(n, true);
    std::vector<LineSegment> out;
    for (size_t i = 0; i < n; ++i) {
        if (!free[i])
            continue;
        free[i] = false;
        std::vector<LineSegment> group{pieces[i]};
        for (size_t j = 0; j < n; ++j) {
            // Slopes are compared with the seed piece only, so two members can differ by almost
            // 0.5. Offsets are not compared: parallel strokes may share a group, and the 8 px
            // limit in chainGroup is what keeps distant ones apart.
            if (!free[j] || pieces[j].line.kind != pieces[i].line.kind ||
                std::fabs(pieces[i].line.k - pieces[j].line.k) >= 0.25f)
                continue;
            free[j] = false;
            group.push_back(pieces[j]);
        }
        // Chains grow only from a second end onwards, so starting in the middle would leave the
        // earlier pieces in a chain of their own.
        std::stable_sort(group.begin(), group.end(), lessByStartPoint);
        chainGroup(group, minLength, out);
    }
    std::stable_sort(out.begin(), out.end(), lessByLength);
    return out;
}

std::vector<cv::Point2f> findSlantedSegments(const cv::Mat& mask,
                                             std::vector<ThreadSegment>& threads) {
    std::vector<cv::Point2f> points;
    if (mask.empty() || mask.type() != CV_8UC1)
        return points;
    cv::Mat cut = cutWithGrid(mask, 20, false);
    const float topThird = static_cast<float>(mask.rows / 3);
    const float half = static_cast<float>(mask.cols / 2);
    for (const auto& contour : topLevelContours(cut)) {
        const cv::RotatedRect box = minAreaRectLegacy(contour);
        const float w = box.size.width, h = box.size.height;
        // Measures along the longer side: a box angle of -30 gives 30 when the width is the longer
        // side and 120 when the height is.
        const float orientation = h > w ? 90.f - box.angle : -box.angle;
        const float o = std::fabs(orientation);
        // The two tilt ranges overlap in the middle of the frame: at 640 columns the first needs a
        // centre left of 384, the second one right of 256.
        const bool leansRight = o > 10.f && o < 75.f && box.center.x < 1.2f * half;
        const bool leansLeft = o > 100.f && o < 165.f && box.center.x > 0.8f * half;
        if (!(w > 1.f && h > 1.f && box.center.y > topThird && (leansRight || leansLeft)))
            continue;
        appendCentreLine(box, points);
        // The last two points belong to this piece only because appendCentreLine has just added
        // them.
        const cv::Point2f a = points[points.size() - 2], b = points.back();
        ThreadSegment t;
        t.cx = box.center.x;
        t.cy = box.center.y;
        t.line = lineThroughPoints(a.x, a.y, b.x, b.y);
        t.angle = orientation;
        threads.push_back(t);
    }
    return points;
}

bool findThreadGroup(const std::vector<ThreadSegment>& pieces, cv::Point2f target,
                     float maxDistance, float& angle) {
    for (size_t i = 0; i < pieces.size(); ++i) {
        float a = pieces[i].angle;
        float cx = pieces[i].cx, cy = pieces[i].cy;
        LineEquation line = lineAtDegrees(a, cx, cy);
        int joined = 0;
        // Pieces that joined earlier seeds' groups may join this one too.
        for (size_t j = 0; j < pieces.size(); ++j) {
            const ThreadSegment& p = pieces[j];
            // Written as negated comparisons, so a NaN angle or distance also skips the piece.
            if (j == i || !(a - 15.f < p.angle && p.angle < a + 15.f) ||
                !(pointLineDistance(line, p.cx, p.cy) <= 25.0f))
                continue;
            ++joined;
            // Halving favours later pieces: from 40, joining 50 and then 55 gives 45 and then 50.
            // The result therefore depends on the order of the pieces, and each next one is tested
            // against the moved line.
            a = (p.angle + a) * 0.5f;
            cx = (p.cx + cx) * 0.5f;
            cy = (p.cy + cy) * 0.5f;
            line = lineAtDegrees(a, cx, cy);
        }
        // Five joined pieces plus the seed make at least six. The first seed that qualifies wins,
        // and angle is left untouched when none does.
        if (joined >= 5 && pointLineDistance(line, target.x, target.y) < maxDistance) {
            angle = a;
            return true;
        }
    }
    return false;
}

}  // namespace vc
