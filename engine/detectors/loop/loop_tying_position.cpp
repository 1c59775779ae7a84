#include "detectors/loop/loop_tying_position.h"

#include "detectors/loop/loop_bars.h"
#include "vision/checked_int.h"
#include "vision/contours.h"
#include "vision/geometry.h"
#include "vision/profile_sampling.h"

#include <opencv2/imgproc.hpp>

#include <climits>
#include <cmath>
#include <cstdlib>

namespace vc {

namespace {

struct Bar {
    cv::Rect rect;  // reaching down to 2 pixels above the band's last row
    cv::RotatedRect box;
};

struct BarScan {
    std::vector<Bar> bars;
    int wideCount = 0;
    cv::Rect wide;  // the last blob of two bars run together
    int minX = INT_MAX;
    int maxX = INT_MIN;

    void record(const cv::Rect& b, const std::vector<cv::Point>& contour, int bandRows) {
        Bar bar{b, cv::minAreaRect(contour)};
        bar.rect.height = bandRows - b.y - 2;
        bars.push_back(bar);
        minX = std::min(minX, b.x);
        maxX = std::max(maxX, b.x);
    }
};

// The middle bar's red profile: one entry per step along the bar.
struct BarProfile {
    bool quad = false;
    cv::Rect rect;                  // rectangle form
    std::array<cv::Point, 4> area;  // quadrilateral form, P0..P3
    std::vector<int> red;
};

bool tallEnough(const cv::Rect& b, const cv::Mat& band) { return b.height > 0.4 * band.rows; }

// Step 1: the bars, and blobs twice a bar's width that hold two of them.
BarScan recordBars(const cv::Mat& a) {
    BarScan scan;
    for (const auto& contour : findOuterContours(a)) {
        cv::Rect b = cv::boundingRect(contour);
        if (tallEnough(b, a) && b.width < a.cols / 3 && b.width > 0.1 * a.cols) {
            scan.record(b, contour, a.rows);
            if (scan.bars.size() == 3)
                break;
            b = scan.bars.back().rect;
        }
        if (tallEnough(b, a) && b.width < truncToInt(0.65 * a.cols) && b.width > 0.33 * a.cols) {
            ++scan.wideCount;
            scan.wide = b;
        }
    }
    return scan;
}

// Step 2: a single bar beside one wide blob: cut the blob at its deepest
// column valley and look for the bars again.
void splitWideBlob(cv::Mat& b, BarScan& scan) {
    const cv::Rect& w = scan.wide;
    const bool left = w.x < b.cols / 3;
    const std::vector<int> columns =
        sampleQuadProfile(b, kProfileCount, {w.x, w.y}, {w.x, w.y + w.height}, {w.x + w.width, w.y},
                          {w.x + w.width, w.y + w.height});
    const int v = left ? findDeepestValley(columns, 0, truncToInt(2.0 * w.width / 3.0), 5)
                       : findDeepestValley(columns, w.width / 3, w.width, 5);
    cv::line(b, {w.x + v, 0}, {w.x + v, b.rows}, cv::Scalar(0), 3, cv::LINE_8);
    scan.bars.clear();
    for (const auto& contour : findOuterContours(b)) {
        const cv::Rect r = cv::boundingRect(contour);
        if (tallEnough(r, b) && r.width < truncToInt(0.4 * b.cols) && r.width > 0.1 * b.cols) {
            scan.record(r, contour, b.rows);
            if (scan.bars.size() == 3)
                break;
        }
    }
}

// Step 4: the bar that is neither the leftmost nor the rightmost one.
int middleBarIndex(const BarScan& scan) {
    auto inner = [&](int i) {
        return scan.bars[i].rect.x != scan.minX && scan.bars[i].rect.x != scan.maxX;
    };
    if (inner(2))
        return 2;
    if (inner(0))
        return 0;
    return 1;
}

// The box's corners with (c0, c1) and (c2, c3) its two short sides and c1, c3
// on one long side. The corner order alone pairs c1 with the far corner
// across the box when the box stands upright, which would cross the quad.
std::array<cv::Point, 4> barCorners(const cv::RotatedRect& box) {
    std::array<cv::Point, 4> c = rotatedRectCorners(box);
    auto dist2 = [](cv::Point p, cv::Point q) {
        const double dx = p.x - q.x, dy = p.y - q.y;
        return dx * dx + dy * dy;
    };
    if (dist2(c[1], c[2]) < dist2(c[1], c[3]))
        std::swap(c[2], c[3]);
    return c;
}

// Step 5, quadrilateral form: the bar's box, its end at c0, c1 drawn out to
// the band's last row along its long sides.
std::array<cv::Point, 4> barQuad(const cv::RotatedRect& box, int lastRow) {
    const std::array<cv::Point, 4> c = barCorners(box);
    const cv::Point2f c0(c[0]), c1(c[1]), c2(c[2]), c3(c[3]);
    const float r = static_cast<float>(lastRow);
    float x = c1.x;
    if (std::fabs(c1.y - c3.y) <= std::fabs(c1.x - c3.x)) {
        // A side this flat never reaches the last row; the box is no bar.
        const float k = c1.x != c3.x ? (c3.y - c1.y) / (c3.x - c1.x) : 0.f;
        if (std::fabs(k) >= 0.001f)
            x = (r - (c1.y - k * c1.x)) / k;
    } else {
        const float k = (c3.x - c1.x) / (c3.y - c1.y);
        x = k * r + (c1.x - k * c1.y);
    }
    const cv::Point c1n(truncToInt(x), lastRow);
    const float side = static_cast<float>(cv::norm(c1 - c3));
    const float s = side > 0.f ? static_cast<float>(cv::norm(c3 - cv::Point2f(c1n))) / side : 1.f;
    const cv::Point c0n(truncToInt(c2.x - (c2.x - c0.x) * s), truncToInt(c2.y + (c0.y - c2.y) * s));
    return {c0n, c1n, c[2], c[3]};
}

BarProfile redProfile(const cv::Mat& c, const Bar& bar, bool quad, int lastRow) {
    BarProfile p;
    p.quad = quad;
    p.rect = bar.rect;
    if (quad) {
        p.area = barQuad(bar.box, lastRow);
        p.red = sampleQuadProfile(c, kProfileCount, p.area[0], p.area[1], p.area[2], p.area[3]);
    } else {
        const cv::Rect& r = bar.rect;
        p.red =
            sampleQuadProfile(c, kProfileCount, {r.x, r.y}, {r.x + r.width - 1, r.y},
                              {r.x, r.y + r.height - 1}, {r.x + r.width - 1, r.y + r.height - 1});
    }
    return p;
}

// The index of the smallest entry among from..to, scanning down from `to`:
// of equal minima the highest index wins.
int lowestFromTop(const std::vector<int>& q, int from, int to) {
    int best = to;
    for (int i = to; i >= from; --i)
        if (q[i] < q[best])
            best = i;
    return best;
}

// At index i the dark pixels are hardly more than the red ones: no thread.
bool bareRed(const std::vector<int>& p, const std::vector<int>& q, int i) {
    return static_cast<float>(p[i] - q[i]) < 0.2f * static_cast<float>(p[i]);
}

// Step 7: of the three dark levels, the one whose profile follows the red one
// best.
TyingEnd chooseTyingEnd(const cv::Mat& grayBand, const BarProfile& bar) {
    const int levels[3] = {90, 110, 128};
    TyingEnd ends[3];
    float correlation[3];
    const int count = bar.rect.height - 2;
    for (int i = 0; i < 3; ++i) {
        ends[i] = bar.quad ? GetLineTyingEnd(grayBand, levels[i], bar.area)
                           : GetLineTyingEnd(grayBand, levels[i], bar.rect);
        correlation[i] = pearsonCorrelation(ends[i].profile, bar.red, count);
    }
    int chosen = correlation[0] > correlation[2] ? 0 : 2;
    if (correlation[1] > correlation[chosen])
        chosen = 1;
    return ends[chosen];
}

// Step 8: a waist without thread on it gives way to the narrowest red place
// with thread, below or above it.
int refineWaist(int w, int lo, const std::vector<int>& q, const std::vector<int>& p) {
    if (!bareRed(p, q, w))
        return w;
    const int len = static_cast<int>(q.size());
    const int d = truncToInt(0.05 * len);
    int m1 = -1, m2 = -1;
    if (w - d > lo) {
        m1 = lowestFromTop(q, lo, w - d - 1);
        if (bareRed(p, q, m1))
            m1 = -1;
    }
    if (w + d < len - 1) {
        m2 = lowestFromTop(q, w + d, len - 2);
        if (bareRed(p, q, m2))
            m2 = -1;
    }
    if (m1 >= 0 && m2 >= 0)
        return q[m1] < q[m2] ? m1 : m2;
    if (m1 >= 0)
        return m1;
    if (m2 >= 0)
        return m2;
    return w;
}

}  // namespace

TyingEnd GetLineTyingEnd(const cv::Mat& band, int level, const cv::Rect& bar) {
    const int x1 = bar.x + bar.width - 1;
    const int y1 = bar.y + bar.height - 1;
    return GetLineTyingEnd(
        band, level,
        {cv::Point(bar.x, bar.y), cv::Point(x1, bar.y), cv::Point(bar.x, y1), cv::Point(x1, y1)});
}

TyingEnd GetLineTyingEnd(const cv::Mat& band, int level, const std::array<cv::Point, 4>& quad) {
    TyingEnd result;
    cv::Mat dark;
    cv::threshold(band, dark, level, 255, cv::THRESH_BINARY_INV);
    result.profile = sampleQuadProfile(dark, kProfileCount, quad[0], quad[1], quad[2], quad[3]);
    const std::vector<int>& p = result.profile;
    const int n = static_cast<int>(p.size());
    const int start = truncToInt(0.1 * n);
    const float mean = meanInRange(p, start, n - 1);
    int first = n;
    for (int i = 0; i < n; ++i)
        if (static_cast<float>(p[i]) > 0.9f * mean) {
            first = i;
            break;
        }
    result.end = findDeepestValley(p, std::max(start, first), n - 1, 0);
    return result;
}

bool measureLoopTyingPosition(const cv::Mat& redMask, const cv::Mat& gray, const cv::Rect& target,
                              float waistRatio, float& distanceMm) {
    if (target.height <= 0 || redMask.size() != gray.size())
        return false;
    const cv::Mat c = flippedBarBand(redMask, target);
    cv::Mat a = closedBarBand(c, target);
    if (a.empty())
        return false;
    cv::Mat b = a.clone();

    BarScan scan = recordBars(a);
    const bool quad = scan.wideCount == 1;
    if (scan.bars.size() == 1 && scan.wideCount == 1)
        splitWideBlob(b, scan);
    if (scan.bars.size() != 3)
        return false;
    const Bar& middle = scan.bars[middleBarIndex(scan)];

    const BarProfile bar = redProfile(c, middle, quad, a.rows - 1);
    const std::vector<int>& q = bar.red;
    const int len = static_cast<int>(q.size());
    const int lo = truncToInt(0.2 * len);
    if (len < 2 || lo > len - 2)
        return false;
    int w = lowestFromTop(q, lo, len - 2);

    const cv::Mat grayBand = flippedBarBand(gray, target);
    const TyingEnd tie = chooseTyingEnd(grayBand, bar);
    // A dark profile without a valley leaves the end at -1, which enters the
    // distance as it is: the loop was tied, and the run must still succeed.
    // Without a dark profile along the bar the waist stays as it is.
    if (tie.profile.size() == q.size())
        w = refineWaist(w, lo, q, tie.profile);

    const float h = static_cast<float>(target.height);
    const float y = static_cast<float>(middle.rect.y);
    const float e = static_cast<float>(tie.end);
    const float waist = static_cast<float>(w);
    if (quad || std::fabs((waist + y) / h - waistRatio) <= 0.2f)
        distanceMm = std::fabs(e - waist) * kLoopTargetHeightMm / h;
    else
        distanceMm = std::fabs(waistRatio - std::fabs(e + y) / h) * kLoopTargetHeightMm;
    return true;
}

}  // namespace vc
