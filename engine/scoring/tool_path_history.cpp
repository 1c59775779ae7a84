/*
 * Keeps two parallel lists of a run's samples: raw_ as they arrived, and smoothed_ with corrected
 * tips and shaft widths. add() appends to both and lets smooth() rework the newest 40, so a
 * smoothed entry can still change until finalCount() covers it. Path, speed and usage queries hand
 * both lists and that count to metrics_. The idle test and the last-known lookups read raw_, while
 * gap filling and axis distances read smoothed_. Samples must be added in time order, because the
 * last-known search stops at the first one that is too old.
 */
#include "scoring/tool_path_history.h"

#include "scoring/tool_side.h"
#include "vision/geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace vc {

namespace {

constexpr int kWindow = 40;
constexpr int kToolFramesCap = 10;
constexpr int kIdleSamples = 300;
constexpr float kIdleSeconds = 10.0f;
constexpr int kGapSearch = 40;

// Tips come through the C interface from any caller, so sums and differences
// of two coordinates are taken in 64 bits and the results brought back into
// int range; for the coordinates of a real picture nothing changes.
int saturatedInt(double v) {
    // Converting a double outside the int range is undefined behaviour, so both limits are tested
    // before the cast.
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

int saturatedInt(std::int64_t v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Rounded midpoint of two coordinates, in the single precision of the rest.
int midpoint(int a, int b) {
    // Adding 0.5 before the truncation rounds a positive half up: 100 and 105 give 102.5, then
    // 103.
    const float sum = static_cast<float>(static_cast<std::int64_t>(a) + b);
    return saturatedInt(static_cast<double>(sum * 0.5f + 0.5f));
}

// a + (b - a) * along / span, truncated, as the gap filling computes it.
int between(int a, int b, float along, float span) {
    // The offset is truncated, not the result, so rounding pulls towards a: from 100 to 107 at 3/5
    // the offset 4.2 gives 104, and from 107 to 100 it gives 103.
    const float difference = static_cast<float>(static_cast<std::int64_t>(b) - a);
    // Within (b - a) of 0, so it fits 64 bits.
    const double offset = std::trunc(static_cast<double>(difference * along / span));
    return saturatedInt(static_cast<std::int64_t>(std::clamp(offset, -0x1p40, 0x1p40)) + a);
}

}  // namespace

ToolPathHistory::ToolPathHistory()
    : window_(kWindow), endTime_(-100.0f), toolFrames_(0), lastSeenIndex_(-1) {}

// Both lists grow together, so one index names the same sample in each. smooth() writes to
// smoothed_ only and has to run after both appends, since it takes its range from the new size.
void ToolPathHistory::add(ToolSample sample) {
    raw_.push_back(sample);
    smoothed_.push_back(sample);
    smooth();
    if (size() > 1 && hasAnyTool(sample))
        lastSeenIndex_ = size() - 1;
    // The count stops at 10 because toolsIdle() only asks whether that many frames have been
    // reached.
    if ((sample.leftToolTipX > 0 || sample.rightToolTipX > 0) && toolFrames_ < kToolFramesCap)
        ++toolFrames_;
}

void ToolPathHistory::smooth() {
    const int n = size();
    const int w = window_;
    if (n < w)
        return;

    // A tip that jumps away for one frame while its neighbours stay close is
    // a tracking spike: put it back between them.
    for (const ToolSide& side : kToolSides) {
        auto tipAt = [&](int i, cv::Point& p) {
            const ToolSample& s = smoothed_[i];
            if (side.x(s) <= 0)
                return false;
            p = cv::Point(side.x(s), side.y(s));
            return true;
        };
        // The tip judged is i + 2; each neighbour may come from one sample further out when the
        // nearer one has no tip. Ending at n - 6 keeps i + 4 inside the list and leaves the newest
        // three tips untouched until more samples follow.
        for (int i = n - w; i <= n - 6; ++i) {
            cv::Point p, m, q;
            const bool hasP = tipAt(i + 1, p) || tipAt(i, p);
            const bool hasM = tipAt(i + 2, m);
            const bool hasQ = tipAt(i + 3, q) || tipAt(i + 4, q);
            if (!hasP || !hasM || !hasQ)
                continue;
            const float pq = pixelDistance(p.x, p.y, q.x, q.y);
            const float pm = pixelDistance(p.x, p.y, m.x, m.y);
            const float mq = pixelDistance(m.x, m.y, q.x, q.y);
            if (pq < pm && pq < mq) {
                // For x values 100, 180, 104 on one row, the neighbours are 4 apart and the middle
                // is 80 and 76 away, so it becomes 102. Both neighbours have x above 0, so the
                // midpoint is at least 1 and never reads as a missing tip.
                side.setTip(smoothed_[i + 2], midpoint(p.x, q.x), midpoint(p.y, q.y));
            }
        }
    }

    // The shaft width is noisy frame to frame; average it over six samples.
    for (const ToolSide& side : kToolSides) {
        float sum = 0.0f;
        int count = 0;
        // One width is written per pass: with 40 samples, raw widths 0 to 5 are averaged into
        // smoothed entry 2. Reading raw_ keeps earlier averages out of the new one, and samples
        // without this instrument do not count.
        for (int i = n - w; i <= n - w + 5; ++i) {
            if (side.has(raw_[i])) {
                sum += side.width(raw_[i]);
                ++count;
            }
        }
        if (count > 0)
            side.setWidth(smoothed_[n - w + 2], sum / count);
    }
}

bool ToolPathHistory::toolsIdle() const {
    const int n = size();
    if (toolFrames_ < kToolFramesCap || n < kIdleSamples)
        return false;
    const float newest = raw_[n - 1].elementTime;
    // Both limits apply: at 25 samples a second the last 300 span 12 s, and a sighting in the
    // oldest 2 s does not prevent idleness.
    for (int i = n - kIdleSamples; i < n; ++i) {
        if (raw_[i].elementTime >= newest - kIdleSeconds && hasAnyTool(raw_[i]))
            return false;
    }
    return true;
}

int ToolPathHistory::finalCount() const {
    const int n = size();
    // A pass over n samples writes no index below n - window_ + 2, and the next pass starts one
    // higher, so entries up to that index are settled. With 40 samples these are 0, 1 and 2.
    // Before the first pass only 0 and 1 are certain to stay. Change this together with the ranges
    // in smooth().
    return n >= window_ ? n - window_ + 3 : std::min(n, 2);
}

PathMetrics::Samples ToolPathHistory::samples() const { return {raw_, smoothed_, finalCount()}; }

void ToolPathHistory::pathLengths(float& left, float& right) const {
    // metrics_ is mutable and updated by queries, so even const calls on one history must not run
    // at the same time.
    metrics_.pathLengths(samples(), endTime_, left, right);
}

float ToolPathHistory::speed(int tool, float& maximum) const {
    maximum = 0.0f;
    if (tool != kLeft && tool != kRight)
        return 0.0f;
    return metrics_.speed(samples(), tool, endTime_, maximum);
}

float ToolPathHistory::usage(float segmentLength, float timeLimit, float& timeShare) const {
    return metrics_.usage(samples(), endTime_, segmentLength, timeLimit, timeShare);
}

float ToolPathHistory::lastSeenTime() const {
    return lastSeenIndex_ >= 1 ? smoothed_[lastSeenIndex_].elementTime : 0.0f;
}

void ToolPathHistory::interpolateGap(int index, cv::Point& left, cv::Point& right) const {
    cv::Point* out[2] = {&left, &right};
    for (int k = 0; k < 2; ++k) {
        const ToolSide& side = kToolSides[k];
        *out[k] = cv::Point(-1, -1);
        if (index < 0 || index >= size())
            continue;
        const ToolSample& s = smoothed_[index];
        if (side.has(s)) {
            *out[k] = cv::Point(side.x(s), side.y(s));
            continue;
        }
        if (index == 0)
            continue;
        int p = -1;
        // The backward search excludes `stop`: for index 100 it covers 99 down to 61, and sample 0
        // is never used. The forward search has no such limit and runs to the newest sample.
        const int stop = index - kGapSearch > 0 ? index - kGapSearch : 0;
        for (int i = index - 1; i > stop; --i) {
            if (side.has(smoothed_[i])) {
                p = i;
                break;
            }
        }
        int q = -1;
        for (int i = index + 1; i < size(); ++i) {
            if (side.has(smoothed_[i])) {
                q = i;
                break;
            }
        }
        // Without a sighting on both sides the point stays at (-1, -1); nothing is extrapolated.
        if (p < 0 || q < 0)
            continue;
        const ToolSample& a = smoothed_[p];
        const ToolSample& b = smoothed_[q];
        const float along = static_cast<float>(index - p + 1);
        const float span = static_cast<float>(q - p + 1);
        out[k]->x = between(side.x(a), side.x(b), along, span);
        out[k]->y = between(side.y(a), side.y(b), along, span);
    }
}

bool ToolPathHistory::lastKnown(bool left, cv::Point& tip, cv::Point& up, float& width, float span,
                                float now) const {
    const ToolSide side{left};
    for (int i = size() - 1; i >= 0; --i) {
        const ToolSample& s = raw_[i];
        // A sample exactly `span` old still counts. On failure tip, up and width keep the caller's
        // values.
        if (now - s.elementTime > span)
            return false;
        if (side.has(s)) {
            tip = cv::Point(side.x(s), side.y(s));
            up = left ? cv::Point(s.upLeftToolTipX, s.upLeftToolTipY)
                      : cv::Point(s.upRightToolTipX, s.upRightToolTipY);
            width = side.width(s);
            return true;
        }
    }
    return false;
}

bool ToolPathHistory::lastKnownLeft(cv::Point& tip, cv::Point& up, float& width, float span,
                                    float now) const {
    return lastKnown(true, tip, up, width, span, now);
}

bool ToolPathHistory::lastKnownRight(cv::Point& tip, cv::Point& up, float& width, float span,
                                     float now) const {
    return lastKnown(false, tip, up, width, span, now);
}

void ToolPathHistory::distanceToToolAxes(int index, float& left, float& right, float x,
                                         float y) const {
    left = right = -1.0f;
    if (index < 0 || index >= size())
        return;
    const ToolSample& s = smoothed()[static_cast<size_t>(index)];
    auto distance = [&](int tipX, int tipY, int upX, int upY) {
        const LineEquation axis =
            lineThroughPoints(static_cast<float>(tipX), static_cast<float>(tipY),
                              static_cast<float>(upX), static_cast<float>(upY));
        return pointLineDistance(axis, x, y);
    };
    // The two instruments are handled separately, so one can keep -1 while the other gets a
    // distance.
    if (s.leftToolTipX != 0)
        left = distance(s.leftToolTipX, s.leftToolTipY, s.upLeftToolTipX, s.upLeftToolTipY);
    if (s.rightToolTipX != 0)
        right = distance(s.rightToolTipX, s.rightToolTipY, s.upRightToolTipX, s.upRightToolTipY);
}

}  // namespace vc
