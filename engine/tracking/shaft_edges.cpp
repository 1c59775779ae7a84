#include "tracking/shaft_edges.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace vc {

namespace {

constexpr uchar kBackground = 255;
constexpr double kPolygonTolerance = 5.0;
constexpr float kEdgeDistance = 2.0f;
constexpr float kKnotPusherGrey = 80.0f;

// Mask pixel at (x, y) in entry-edge rows; outside the mask counts as shaft,
// so a scan that runs off the image finds no edge there.
bool isBackground(const cv::Mat& mask, int bottomEntry, int x, int y) {
    if (x < 0 || y < 0 || x >= mask.cols || y >= mask.rows)
        return false;
    const int row = bottomEntry == 1 ? mask.rows - 1 - y : y;
    return mask.at<uchar>(row, x) == kBackground;
}

// First background pixel from `from` in steps of `step` (±1) along one axis
// while the coordinate stays strictly inside (from - reach, from + reach) and
// the image: upwards while below `upper`, downwards while above `lower`.
template <class At>
int scanOutwards(int from, int step, int lower, int upper, At at) {
    for (int v = from; step > 0 ? v < upper : v > lower; v += step)
        if (at(v))
            return v;
    return -1;
}

// A scan that passes the corner of the tip face meets the face instead of the
// long edge. The face runs across the shaft, so along it the trace stops
// advancing in the edge's direction or turns back, for more steps than the
// edge's own slope explains. Such a run at either end of the trace is cut off
// at its turning point; otherwise the fitted edge tilts towards the face and
// misses the tip corner by pixels.
void dropTipFaceRuns(std::vector<cv::Point>& points, bool walkAlongX) {
    const int n = static_cast<int>(points.size());
    if (n < 8)
        return;
    auto across = [&](int i) { return walkAlongX ? points[i].y : points[i].x; };
    auto along = [&](int i) { return walkAlongX ? points[i].x : points[i].y; };
    // The edge's direction and slope from its middle half, which no face reaches.
    const int q1 = n / 4, q3 = 3 * n / 4;
    const int rise = across(q3) - across(q1);
    const int run = along(q3) - along(q1);
    if (rise == 0 || run == 0)
        return;
    const int dir = rise > 0 ? 1 : -1;
    // Steps in a row without advance that the slope itself produces.
    const double allowed = std::abs(static_cast<double>(run) / rise) + 1.0;

    int last = 0, first = 0;
    for (int i = 1; i < n; ++i) {
        if (dir * across(i) > dir * across(last))
            last = i;
        if (dir * across(i) <= dir * across(first))
            first = i;
    }
    if (n - 1 - last > allowed)
        points.erase(points.begin() + last + 1, points.end());
    if (first > allowed && first < static_cast<int>(points.size()))
        points.erase(points.begin(), points.begin() + first);
}

}  // namespace

void traceStripEdges(const cv::Mat& mask, std::vector<cv::Point>& e1, std::vector<cv::Point>& e2,
                     int mode, int bottomEntry, cv::Point a, cv::Point b, int reach,
                     bool walkAlongX) {
    const int w = mask.cols;
    const int h = mask.rows;
    const int n = walkAlongX ? b.x - a.x + 1 : b.y - a.y + 1;
    e1.assign(std::max(n, 0), cv::Point(-1, -1));
    e2.assign(std::max(n, 0), cv::Point(-1, -1));
    if (n <= 0)
        return;

    // A step whose centre already lies on the background is off the shaft
    // (the segment's inner end lies just past the dark shaft): it has no
    // edges, or the scan start itself would be taken for both of them.
    const float s = walkAlongX ? static_cast<float>(b.y - a.y) / static_cast<float>(b.x - a.x)
                               : static_cast<float>(b.x - a.x) / static_cast<float>(b.y - a.y);

    if (mode != 0 && std::fabs(s) >= 1.0f && !walkAlongX) {
        // A shaft flatter than 45 degrees: scan each column up and down.
        if (a.y > b.y)
            return;
        std::vector<cv::Point>& down = a.x <= b.x ? e1 : e2;
        std::vector<cv::Point>& up = a.x <= b.x ? e2 : e1;
        for (int y = a.y; y <= b.y; ++y) {
            const int i = y - a.y;
            const int xc = static_cast<int>(static_cast<float>(i) * s) + a.x;
            auto at = [&](int row) { return isBackground(mask, bottomEntry, xc, row); };
            if (at(y))
                continue;
            down[i] = {xc, scanOutwards(y, 1, 0, std::min(y + reach, h), at)};
            up[i] = {xc, scanOutwards(y, -1, std::max(y - reach, 0), 0, at)};
        }
        return;
    }

    if (walkAlongX) {
        for (int x = a.x; x <= b.x; ++x) {
            const int i = x - a.x;
            const int yc = static_cast<int>(static_cast<float>(i) * s + 0.5f) + a.y;
            auto at = [&](int row) { return isBackground(mask, bottomEntry, x, row); };
            if (at(yc))
                continue;
            e2[i] = {x, scanOutwards(yc, 1, 0, std::min(yc + reach, h), at)};
            e1[i] = {x, scanOutwards(yc, -1, std::max(yc - reach, 0), 0, at)};
        }
        return;
    }

    for (int y = a.y; y <= b.y; ++y) {
        const int i = y - a.y;
        const int xc = static_cast<int>(static_cast<float>(i) * s) + a.x;
        auto at = [&](int col) { return isBackground(mask, bottomEntry, col, y); };
        if (at(xc))
            continue;
        e2[i] = {scanOutwards(xc, 1, 0, std::min(xc + reach, w), at), y};
        e1[i] = {scanOutwards(xc, -1, std::max(xc - reach, 0), 0, at), y};
    }
}

LineEquation fitEdgeLine(bool walkAlongX, const std::vector<cv::Point>& edge, cv::Point a,
                         cv::Point b) {
    const int n =
        std::min<int>(walkAlongX ? b.x - a.x + 1 : b.y - a.y + 1, static_cast<int>(edge.size()));
    std::vector<cv::Point> points;
    points.reserve(std::max(n, 0));
    for (int i = 0; i < n; ++i)
        if (edge[i].x >= 0 && edge[i].y >= 0)
            points.push_back(edge[i]);
    dropTipFaceRuns(points, walkAlongX);

    LineEquation best;  // kind 0: no line
    // Douglas-Peucker refuses an empty list; an edge that was never found has
    // no line.
    if (points.size() < 2)
        return best;

    std::vector<cv::Point> polygon;
    cv::approxPolyDP(points, polygon, kPolygonTolerance, true);

    int bestCount = 0;
    for (size_t j = 1; j < polygon.size(); ++j) {
        const cv::Point p = polygon[j - 1];
        const cv::Point q = polygon[j];
        const LineEquation line =
            lineThroughPoints(static_cast<float>(p.x), static_cast<float>(p.y),
                              static_cast<float>(q.x), static_cast<float>(q.y));
        int count = 0;
        for (const cv::Point& pt : points)
            if (pointLineDistance(line, static_cast<float>(pt.x), static_cast<float>(pt.y)) <
                kEdgeDistance)
                ++count;
        if (count > bestCount) {
            bestCount = count;
            best = line;
        }
    }
    if (bestCount < 2)
        return best;
    // Two polygon vertices carry a pixel of rounding each, which the tip, far
    // along the line, would inherit: settle the line by least squares over
    // the points that lie on it.
    std::vector<cv::Point> inliers;
    inliers.reserve(bestCount);
    for (const cv::Point& pt : points)
        if (pointLineDistance(best, static_cast<float>(pt.x), static_cast<float>(pt.y)) <
            kEdgeDistance)
            inliers.push_back(pt);
    const LineEquation refined = fitLineToContour(inliers, best.kind);
    if (std::isfinite(refined.k) && std::isfinite(refined.b))
        best = refined;
    return best;
}

int classifySegmentBrightness(const cv::Mat& gray, int bottomEntry, cv::Point a, cv::Point b) {
    if (a.y >= b.y)
        return 2;
    float sum = 0.0f;
    for (int y = a.y; y <= b.y; ++y) {
        const int x = a.x + static_cast<int>(static_cast<float>((y - a.y) * (b.x - a.x)) /
                                             static_cast<float>(b.y - a.y));
        const int row = bottomEntry == 1 ? gray.rows - 1 - y : y;
        if (x >= 0 && x < gray.cols && row >= 0 && row < gray.rows)
            sum += gray.at<uchar>(row, x);
    }
    return sum / static_cast<float>(b.y - a.y + 1) > kKnotPusherGrey ? 3 : 2;
}

}  // namespace vc
