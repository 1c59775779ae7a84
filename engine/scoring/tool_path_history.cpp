#include "scoring/tool_path_history.h"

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
constexpr float kMaxStepSeconds = 1.0f;  // longer steps are not movement
constexpr float kSpeedWindowSeconds = 3.0f;
constexpr float kSpeedMinSeconds = 2.0f;
constexpr int kGapSearch = 40;

// One side of a sample, so every metric is written once for both tools.
struct Side {
    bool left;
    int x(const ToolSample& s) const { return left ? s.leftToolTipX : s.rightToolTipX; }
    int y(const ToolSample& s) const { return left ? s.leftToolTipY : s.rightToolTipY; }
    float width(const ToolSample& s) const { return left ? s.pixelWidthLeft : s.pixelWidthRight; }
    bool has(const ToolSample& s) const { return x(s) != 0; }
    void setTip(ToolSample& s, int nx, int ny) const {
        (left ? s.leftToolTipX : s.rightToolTipX) = nx;
        (left ? s.leftToolTipY : s.rightToolTipY) = ny;
    }
    void setWidth(ToolSample& s, float w) const {
        (left ? s.pixelWidthLeft : s.pixelWidthRight) = w;
    }
};

constexpr Side kSides[2] = {{true}, {false}};

bool hasAny(const ToolSample& s) { return s.leftToolTipX != 0 || s.rightToolTipX != 0; }

// Tips come through the C interface from any caller, so sums and differences
// of two coordinates are taken in 64 bits and the results brought back into
// int range; for the coordinates of a real picture nothing changes.
int saturatedInt(double v) {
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
    const float sum = static_cast<float>(static_cast<std::int64_t>(a) + b);
    return saturatedInt(static_cast<double>(sum * 0.5f + 0.5f));
}

// a + (b - a) * along / span, truncated, as the gap filling computes it.
int between(int a, int b, float along, float span) {
    const float difference = static_cast<float>(static_cast<std::int64_t>(b) - a);
    // Within (b - a) of 0, so it fits 64 bits.
    const double offset = std::trunc(static_cast<double>(difference * along / span));
    return saturatedInt(static_cast<std::int64_t>(std::clamp(offset, -0x1p40, 0x1p40)) + a);
}

float pixelDistance(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

// Millimetres of one step of a tool between two samples; false when the mean
// shaft width gives no scale.
bool stepMm(const Side& side, const ToolSample& a, const ToolSample& b, float& mm) {
    const float w = (side.width(a) + side.width(b)) * 0.5f;
    if (!(w > 0.0f))
        return false;
    const float d = pixelDistance(static_cast<float>(side.x(a)), static_cast<float>(side.y(a)),
                                  static_cast<float>(side.x(b)), static_cast<float>(side.y(b)));
    mm = d * kShaftWidthMm / w;
    return true;
}

// Adds the step between two samples of a tool to a stretch of movement when
// it is short enough to be movement and has a scale.
void addMovingStep(const Side& side, const ToolSample& earlier, const ToolSample& later, float& mm,
                   float& seconds) {
    const float dt = later.elementTime - earlier.elementTime;
    float step;
    if (dt < kMaxStepSeconds && stepMm(side, earlier, later, step)) {
        mm += step;
        seconds += dt;
    }
}

}  // namespace

ToolPathHistory::ToolPathHistory()
    : window_(kWindow), endTime_(-100.0f), toolFrames_(0), lastSeenIndex_(-1) {}

void ToolPathHistory::add(ToolSample sample) {
    raw_.push_back(sample);
    smoothed_.push_back(sample);
    smooth();
    if (size() > 1 && hasAny(sample))
        lastSeenIndex_ = size() - 1;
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
    for (const Side& side : kSides) {
        auto tipAt = [&](int i, cv::Point& p) {
            const ToolSample& s = smoothed_[i];
            if (side.x(s) <= 0)
                return false;
            p = cv::Point(side.x(s), side.y(s));
            return true;
        };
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
                side.setTip(smoothed_[i + 2], midpoint(p.x, q.x), midpoint(p.y, q.y));
            }
        }
    }

    // The shaft width is noisy frame to frame; average it over six samples.
    for (const Side& side : kSides) {
        float sum = 0.0f;
        int count = 0;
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
    for (int i = n - kIdleSamples; i < n; ++i) {
        if (raw_[i].elementTime >= newest - kIdleSeconds && hasAny(raw_[i]))
            return false;
    }
    return true;
}

void ToolPathHistory::pathLengths(float& left, float& right) const {
    float total[2] = {0.0f, 0.0f};
    int previous[2] = {-1, -1};
    for (int i = 0; i < size(); ++i) {
        const ToolSample& s = smoothed_[i];
        if (s.elementTime > endTime_)
            break;
        for (int k = 0; k < 2; ++k) {
            if (!kSides[k].has(s))
                continue;
            float mm;
            if (previous[k] >= 0 && stepMm(kSides[k], smoothed_[previous[k]], s, mm))
                total[k] += mm;
            previous[k] = i;
        }
    }
    left = total[0];
    right = total[1];
}

float ToolPathHistory::speed(int tool, float& maximum) const {
    maximum = 0.0f;
    if (tool != kLeft && tool != kRight)
        return 0.0f;
    const Side& side = kSides[tool];

    float sumMm = 0.0f;
    float sumTime = 0.0f;
    int later = -1;
    for (int i = size() - 1; i >= 1; --i) {
        const ToolSample& s = smoothed_[i];
        if (s.elementTime > endTime_ || !side.has(s))
            continue;
        if (later >= 0)
            addMovingStep(side, s, smoothed_[later], sumMm, sumTime);
        later = i;

        // Fastest stretch ending at this sample.
        float windowMm = 0.0f;
        float windowTime = 0.0f;
        int next = -1;
        for (int k = i; k >= 1; --k) {
            const ToolSample& e = smoothed_[k];
            if (e.elementTime < kSpeedWindowSeconds ||
                s.elementTime - e.elementTime > kSpeedWindowSeconds)
                break;
            if (!side.has(e))
                continue;
            if (next >= 0)
                addMovingStep(side, e, smoothed_[next], windowMm, windowTime);
            next = k;
        }
        if (windowTime >= kSpeedMinSeconds) {
            const float v = windowMm / windowTime;
            if (v > maximum)
                maximum = v;
        }
    }
    return sumTime != 0.0f ? sumMm / sumTime : 0.0f;
}

float ToolPathHistory::usage(float segmentLength, float timeLimit, float& timeShare) const {
    timeShare = 0.0f;
    float totalTime = 0.0f, leftTime = 0.0f, leftTotal = 0.0f, rightTotal = 0.0f;

    bool open = false;
    float firstTime = 0.0f;
    float newestSeen = 0.0f;
    float distance[2] = {0.0f, 0.0f};
    int previous[2] = {-1, -1};
    for (int i = 0; i < size(); ++i) {
        const ToolSample& r = raw_[i];
        const float t = r.elementTime;
        const bool any = hasAny(r);
        if (!open && any) {
            open = true;
            firstTime = t;
            distance[0] = distance[1] = 0.0f;
            previous[0] = previous[1] = -1;
        }
        if (any)
            newestSeen = t;
        for (int k = 0; k < 2; ++k) {
            if (!kSides[k].has(r))
                continue;
            float mm;
            // A step without a usable width has no length; skip it as the
            // path and speed metrics do.
            if (previous[k] >= 0 && stepMm(kSides[k], smoothed_[previous[k]], smoothed_[i], mm))
                distance[k] += mm;
            previous[k] = i;
        }
        const bool pastLimit = t > timeLimit || (endTime_ > 0.0f && t > endTime_);
        if (open && (t - newestSeen >= segmentLength || pastLimit)) {
            const float segmentTime = newestSeen - firstTime;
            totalTime += segmentTime;
            if (distance[0] > distance[1]) {
                leftTime += segmentTime;
                leftTotal += distance[0];
            } else {
                rightTotal += distance[1];
            }
            open = false;
        }
        if (pastLimit)
            break;
    }

    if (totalTime < 0.01f || leftTotal + rightTotal < 0.01f)
        return 0.0f;
    timeShare = leftTime / totalTime;
    return leftTotal / (leftTotal + rightTotal);
}

float ToolPathHistory::lastSeenTime() const {
    return lastSeenIndex_ >= 1 ? smoothed_[lastSeenIndex_].elementTime : 0.0f;
}

void ToolPathHistory::interpolateGap(int index, cv::Point& left, cv::Point& right) const {
    cv::Point* out[2] = {&left, &right};
    for (int k = 0; k < 2; ++k) {
        const Side& side = kSides[k];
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
    const Side side{left};
    for (int i = size() - 1; i >= 0; --i) {
        const ToolSample& s = raw_[i];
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

}  // namespace vc
