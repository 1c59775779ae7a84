/*
 * Reduces a four-sided image region to a one-dimensional profile and analyses such profiles.
 * walkQuad does the geometry and hands each pixel to a callback, which lets the sum, count and
 * mean profiles share one walk. The remaining functions take a finished integer profile and find
 * its peak, averages, similarity to another profile, a low stretch or a valley. Most of them clamp
 * the caller's indices to the profile's size.
 */
#include "vision/profile_sampling.h"

#include "vision/checked_int.h"
#include "vision/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vc {

namespace {

// Zero gives -1, which does no harm in walkQuad: there the sign is multiplied by an extent or step
// index that is then 0 too.
int sign(int v) { return v > 0 ? 1 : -1; }

// Number of cross lines of the quadrilateral.
int crossLineCount(cv::Point p0, cv::Point p2) {
    // Must choose the stepping axis exactly as walkQuad does, since the profiles are sized with
    // this count and indexed by its i.
    const LineEquation first =
        lineThroughPoints(static_cast<float>(p0.x), static_cast<float>(p0.y),
                          static_cast<float>(p2.x), static_cast<float>(p2.y));
    return (first.kind == 1 ? std::abs(p2.x - p0.x) : std::abs(p2.y - p0.y)) + 1;
}

// Visits every sample of every cross line: visit(i, pixel) for the pixels,
// endLine(i) after each cross line.
template <typename Visit, typename EndLine>
void walkQuad(const cv::Mat& image, cv::Point p0, cv::Point p1, cv::Point p2, cv::Point p3,
              Visit visit, EndLine endLine) {
    auto f = [](int v) { return static_cast<float>(v); };
    const LineEquation first = lineThroughPoints(f(p0.x), f(p0.y), f(p2.x), f(p2.y));
    const LineEquation second = lineThroughPoints(f(p1.x), f(p1.y), f(p3.x), f(p3.y));
    // Written for stepping along x; stepping along y swaps the axes.
    const bool alongX = first.kind == 1;
    auto u = [&](cv::Point p) { return alongX ? p.x : p.y; };
    auto v = [&](cv::Point p) { return alongX ? p.y : p.x; };
    auto point = [&](int uu, int vv) { return alongX ? cv::Point(uu, vv) : cv::Point(vv, uu); };

    const int extent = std::abs(u(p2) - u(p0));
    const int secondExtent = std::abs(u(p3) - u(p1));
    const int s = sign(u(p2) - u(p0));
    const int s2 = sign(u(p3) - u(p1));
    const int n = extent + 1;
    // The second side's other coordinate in its own form, solved when needed.
    const int secondKindAlongU = alongX ? 1 : 2;

    for (int i = 0; i < n; ++i) {
        const int au = u(p0) + s * i;
        const int av = roundToInt(first.k * f(au) + first.b);
        // Spreads the second side's extent evenly over the steps, so that the last step reaches
        // p3. With extents 10 and 5, step 3 gives 15 / 10, cut to 1. The product is formed in 64
        // bits to avoid overflow, and a zero extent leaves a single cross line from p0 to p1.
        const long long offset =
            extent > 0 ? static_cast<long long>(secondExtent) * s2 * i / extent : 0;
        const int bu = u(p1) + static_cast<int>(offset);
        float bvF = 0.f;
        if (second.kind == secondKindAlongU) {
            bvF = second.k * f(bu) + second.b;
        } else if (std::fabs(second.k) >= 1e-6f) {
            bvF = (f(bu) - second.b) / second.k;
        } else {
            // The second side runs along the stepping axis's normal and cannot be
            // solved: take the point at the same fraction of it.
            bvF = f(v(p1)) + (extent > 0 ? f(v(p3) - v(p1)) * f(i) / f(extent) : 0.f);
        }
        const cv::Point a = point(au, av);
        const cv::Point b = point(bu, roundToInt(bvF));

        // The cross line picks its own stepping axis, independent of the outer one, so that it
        // advances one pixel per step without holes. Both of its ends are visited.
        const LineEquation cross = lineThroughPoints(f(a.x), f(a.y), f(b.x), f(b.y));
        const bool crossAlongX = cross.kind == 1;
        const int from = crossAlongX ? a.x : a.y;
        const int to = crossAlongX ? b.x : b.y;
        const float offsetOther = (crossAlongX ? f(a.y) : f(a.x)) - cross.k * f(from);
        const int dir = to >= from ? 1 : -1;
        const long long steps = std::llabs(static_cast<long long>(to) - from);
        for (long long t = 0; t <= steps; ++t) {
            const int cu = static_cast<int>(from + dir * t);
            const int cv = roundToInt(cross.k * f(cu) + offsetOther);
            const int x = crossAlongX ? cu : cv;
            const int y = crossAlongX ? cv : cu;
            // Leaving the image ends the cross line for good, so one that starts outside
            // contributes nothing even if it would enter later. endLine still runs for it.
            if (x < 0 || y < 0 || x > image.cols - 1 || y > image.rows - 1)
                break;
            visit(i, image.at<unsigned char>(y, x));
        }
        endLine(i);
    }
}

}  // namespace

std::vector<int> sampleQuadProfile(const cv::Mat& image, int mode, cv::Point p0, cv::Point p1,
                                   cv::Point p2, cv::Point p3) {
    std::vector<int> profile(crossLineCount(p0, p2), 0);
    if (image.type() != CV_8UC1)
        return profile;
    walkQuad(
        image, p0, p1, p2, p3,
        [&](int i, unsigned char px) {
            // Modes other than kProfileCount add up the grey values.
            profile[i] += (mode == kProfileCount) ? (px != 0 ? 1 : 0) : px;
        },
        [](int) {});
    return profile;
}

std::vector<float> sampleQuadMeanProfile(const cv::Mat& image, cv::Point p0, cv::Point p1,
                                         cv::Point p2, cv::Point p3) {
    std::vector<float> profile(crossLineCount(p0, p2), 0.f);
    if (image.type() != CV_8UC1)
        return profile;
    // Shared by both callbacks: the first counts the pixels of the current cross line, the second
    // divides by that count and resets it for the next line. Without the check for zero, a line
    // outside the image would give 0 / 0 instead of 0.
    int samples = 0;
    walkQuad(
        image, p0, p1, p2, p3,
        [&](int i, unsigned char px) {
            profile[i] += px;
            ++samples;
        },
        [&](int i) {
            if (samples > 0)
                profile[i] /= static_cast<float>(samples);
            samples = 0;
        });
    return profile;
}

int argMaxInt(const std::vector<int>& p, int lastIndex) {
    // An empty profile ends up with lastIndex -1 and also returns 0, so callers must check for
    // emptiness before using the index.
    lastIndex = std::min(lastIndex, static_cast<int>(p.size()) - 1);
    if (lastIndex < 1)
        return 0;
    int best = 0;
    for (int i = 1; i <= lastIndex; ++i)
        if (p[i] > p[best])
            best = i;
    return best;
}

float meanInRange(const std::vector<int>& p, int i, int j) {
    if (p.empty())
        return std::nanf("");
    const int last = static_cast<int>(p.size()) - 1;
    // Clamping moves outside indices onto the nearest entry. With five entries, the range 7 to 9
    // becomes the last entry alone.
    const int lo = std::clamp(std::min(i, j), 0, last);
    const int hi = std::clamp(std::max(i, j), 0, last);
    float sum = 0.f;
    for (int k = lo; k <= hi; ++k)
        sum += static_cast<float>(p[k]);
    return sum / static_cast<float>(hi - lo + 1);
}

float meanInt(const std::vector<int>& p, int n) {
    n = std::clamp(n, 0, static_cast<int>(p.size()));
    long long sum = 0;
    for (int i = 0; i < n; ++i)
        sum += p[i];
    return static_cast<float>(sum) / static_cast<float>(n);
}

float pearsonCorrelation(const std::vector<int>& a, const std::vector<int>& b, int n) {
    // The longer profile is cut to the length of the shorter one. Plain sums suffice below,
    // because the factor 1/n would cancel between the covariance and the two deviations.
    n = std::clamp(n, 0, static_cast<int>(std::min(a.size(), b.size())));
    const float ma = meanInt(a, n);
    const float mb = meanInt(b, n);
    float cov = 0.f, va = 0.f, vb = 0.f;
    for (int i = 0; i < n; ++i) {
        const float da = static_cast<float>(a[i]) - ma;
        const float db = static_cast<float>(b[i]) - mb;
        cov += da * db;
        va += da * da;
        vb += db * db;
    }
    return cov / (std::sqrt(vb) * std::sqrt(va));
}

bool findProfileSegment(const std::vector<int>& p, int length, int scanLength, float t1, float t2,
                        float t3, int& start, int& segmentLength) {
    start = 0;
    segmentLength = 0;
    length = std::min(length, static_cast<int>(p.size()));
    if (scanLength > length - 1)
        return false;
    // state 0: waiting for a value above t1; -1: waiting for one below t2;
    // above 0: the stretch's start, waiting for a value above t3.
    int state = 0;
    // For the values 9, 9, 2, 2, 8, 8 with t1 = 5, t2 = 4, t3 = 6 and scanLength 5, index 0 arms
    // the search, index 2 becomes the start and index 4 ends it with length 2. If no value above
    // t3 follows, the length stays 0 and the result is false.
    for (int i = 0; i < scanLength; ++i) {
        const float v = static_cast<float>(p[i]);
        if (state == 0 && v > t1)
            state = -1;
        if (state == -1 && v < t2)
            state = i;
        if (state > 0 && v > t3) {
            segmentLength = i - state;
            break;
        }
    }
    start = state;
    return start >= 1 && segmentLength >= 1;
}

// Alternates between climbing and descending, with v holding the last value passed. For 8, 3, 9,
// 2, 7 and minRise 4, the valley 3 at index 1 rises by 6 and is kept, then the lower valley 2 at
// index 3 rises by 5 and replaces it, so 3 is returned.
int findDeepestValley(const std::vector<int>& p, int from, int to, int minRise) {
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(p.size()));
    if (to <= from)
        return -1;
    int kept = -1;
    int i = from;
    int v = p[from];
    do {
        while (i < to && p[i] >= v)
            v = p[i++];
        if (i == to - 1)
            break;  // a drop at the very end has no rise after it
        // The descent needs strictly falling values while the climbs accept equal ones, so a flat
        // valley floor is reported at its first index.
        while (i < to && p[i] < v)
            v = p[i++];
        const int valleyIndex = i - 1;
        const int valley = p[valleyIndex];
        while (i < to && p[i] >= v)
            v = p[i++];
        // The rise is measured from the valley to the top of the climb after it and must exceed
        // minRise. Among equally deep valleys the earliest is kept.
        if (v - valley > minRise && (kept == -1 || valley < p[kept]))
            kept = valleyIndex;
    } while (i < to);
    return kept;
}

}  // namespace vc
