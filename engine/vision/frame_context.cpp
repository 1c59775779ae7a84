/*
 * Converts a captured frame to BGR, grey and quarter-size images, measures how far the
 * quarter-size grey changed since the previous frame, and builds colour and edge masks on request.
 * update() comes first: the mask methods read the frame and gray it leaves, and updateMaskEdges()
 * works on the redGrayMask of the last updateRedMask(). The tip statistics use no image, only the
 * two tip paths.
 */
#include "vision/frame_context.h"

#include "vision/checked_int.h"
#include "vision/colour_classes.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace vc {

namespace {

constexpr int kRecentTipCount = 10;
constexpr int kMotionRatioCount = 20;

// Mean of the valid points among the last ten of a path; (-1, -1) when the
// path is shorter than ten or none of them is valid.
cv::Point meanRecentTip(const std::vector<cv::Point>& path) {
    // Checked before the subtraction below, which is unsigned and would wrap to a huge index on a
    // shorter path.
    if (path.size() < static_cast<size_t>(kRecentTipCount))
        return {-1, -1};
    long long sx = 0, sy = 0;
    int n = 0;
    for (size_t i = path.size() - kRecentTipCount; i < path.size(); ++i) {
        if (path[i].x == -1)
            continue;
        sx += path[i].x;
        sy += path[i].y;
        ++n;
    }
    if (n == 0)
        return {-1, -1};
    const float mx = static_cast<float>(sx) / static_cast<float>(n);
    const float my = static_cast<float>(sy) / static_cast<float>(n);
    // Halves go up: x values 12 and 13 average 12.5 and give 13.
    return {roundToInt(mx), roundToInt(my)};
}

void recentTipDistances(const std::vector<cv::Point>& path, std::vector<float>& out) {
    out.clear();
    const cv::Point mean = meanRecentTip(path);
    // Also covers a path shorter than ten, so the start index below can't wrap.
    if (mean.x == -1 && mean.y == -1)
        return;
    for (size_t i = path.size() - kRecentTipCount; i < path.size(); ++i) {
        if (path[i].x == -1)
            continue;
        const float dx = static_cast<float>(path[i].x - mean.x);
        const float dy = static_cast<float>(path[i].y - mean.y);
        out.push_back(std::sqrt(dx * dx + dy * dy));
    }
}

// Population standard deviation of the tip's distances from its recent mean, or -1 without valid
// points. Distances 3 and 5 give a mean of 4 and a jitter of 1; a tip circling at a constant
// radius gives 0.
float tipJitter(const std::vector<cv::Point>& path) {
    std::vector<float> d;
    recentTipDistances(path, d);
    if (d.empty())
        return -1.f;
    float mean = 0.f;
    for (float v : d)
        mean += v;
    mean /= static_cast<float>(d.size());
    float var = 0.f;
    for (float v : d)
        var += (v - mean) * (v - mean);
    return std::sqrt(var / static_cast<float>(d.size()));
}

// The analysed frame as 8-bit BGR, whatever the capture delivered.
bool toColour(const cv::Mat& in, cv::Mat& out) {
    if (in.empty() || in.depth() != CV_8U)
        return false;
    switch (in.channels()) {
    case 3: in.copyTo(out); return true;
    case 1: cv::cvtColor(in, out, cv::COLOR_GRAY2BGR); return true;
    case 4: cv::cvtColor(in, out, cv::COLOR_BGRA2BGR); return true;
    default: return false;
    }
}

}  // namespace

void FrameContext::update(const cv::Mat& colourFrame) {
    bool moved = false;
    bool compared = false;
    if (toColour(colourFrame, frame)) {
        cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
        const cv::Size quarter(frame.cols / 4, frame.rows / 4);
        // A frame under 4 pixels wide or high divides to a zero side, which resize rejects.
        if (quarter.area() > 0) {
            cv::resize(frame, quarterColour, quarter, 0, 0, cv::INTER_LINEAR);
            cv::resize(gray, quarterGray, quarter, 0, 0, cv::INTER_LINEAR);
        } else {
            quarterColour.release();
            quarterGray.release();
        }
        // framesSeen doesn't count this frame yet, so the first comparison falls on the ninth.
        // absdiff needs equal sizes.
        if (motionHistoryReady() && !quarterGray.empty() &&
            previousQuarterGray.size() == quarterGray.size()) {
            // The limit is one quarter-size row of changed pixels: for a 640 x 480 frame, more
            // than 160 of 19200.
            moved = motionStep() > quarterGray.cols;
            compared = true;
        }
        // Must follow motionStep(), which would otherwise compare the frame with itself.
        quarterGray.copyTo(previousQuarterGray);
    } else {
        // A frame that cannot be read leaves no image behind: the tracker and
        // the detectors would otherwise find the previous frame's instruments
        // in it, and the next frame has nothing to be compared with.
        frame.release();
        gray.release();
        quarterColour.release();
        quarterGray.release();
        previousQuarterGray.release();
    }
    // The motion masks describe this frame against the one before it or
    // nothing: never an older frame, perhaps of another size.
    if (!compared) {
        motionDiff.release();
        motionMask.release();
    }
    motionBits.push_back(moved);
    ++framesSeen;
}

int FrameContext::motionStep() {
    cv::Mat diff;
    cv::absdiff(previousQuarterGray, quarterGray, diff);
    // One difference, two masks: a change of 10 grey levels shows in motionMask, which
    // countBrightPixels() reads, but not in motionDiff, which decides whether the frame moved.
    cv::threshold(diff, motionMask, 5, 255, cv::THRESH_BINARY);
    cv::threshold(diff, motionDiff, 25, 255, cv::THRESH_BINARY);
    const int n = cv::countNonZero(motionDiff);
    motionRatios.push_back(static_cast<float>(n) / static_cast<float>(quarterGray.total()));
    if (motionRatios.size() > static_cast<size_t>(kMotionRatioCount))
        motionRatios.erase(motionRatios.begin());
    return n;
}

void FrameContext::updateRedMask() {
    if (frame.empty())
        return;
    // Written in place so that headers other owners keep stay valid.
    redGrayMask.create(frame.size(), CV_8UC1);
    redGrayMask.setTo(0);
    makeColorMaskMat(5, frame, redGrayMask);
    // Copied before the grey is added, so redMask stays 0 and 255. The add saturates: red pixels
    // remain 255 and the others take their grey level.
    redGrayMask.copyTo(redMask);
    cv::add(redGrayMask, gray, redGrayMask);
}

// Leaves 0 only where redGrayMask is at most 100 and its 3 x 3 gradient is below 35; bright pixels
// and edges become 255. A dark pixel starts at 255: gradient 34 leaves 221, above 220, so 0;
// gradient 35 leaves 220, so 255.
void FrameContext::edgesOfRedGray(cv::Mat& out) const {
    cv::Mat gradient, t;
    cv::morphologyEx(redGrayMask, gradient, cv::MORPH_GRADIENT,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    cv::threshold(redGrayMask, t, 100, 255, cv::THRESH_BINARY_INV);
    cv::subtract(t, gradient, t);
    cv::threshold(t, out, 220, 255, cv::THRESH_BINARY_INV);
}

void FrameContext::updateMaskEdges() {
    if (redGrayMask.empty())
        return;
    edgesOfRedGray(edgeMask);
    // A frame of 1s (not 255) keeps contours off the border.
    cv::rectangle(edgeMask, cv::Point(1, 1), cv::Point(edgeMask.cols - 1, edgeMask.rows - 1),
                  cv::Scalar(1), 3);
    edgeMask.copyTo(edgeMaskCopy);
}

void FrameContext::updateRedMaskEdges() {
    updateRedMask();
    if (redGrayMask.empty())
        return;
    // Unlike edgeMask, this mask gets no border frame.
    edgesOfRedGray(calibrationEdgeMask);
}

cv::Mat FrameContext::updateInverseMask() {
    if (frame.empty())
        return cv::Mat();
    inverseMask.create(frame.size(), CV_8UC1);
    inverseMask.setTo(0);
    makeColorMaskInvMat(6, frame, inverseMask);
    // A clone, so the next call doesn't overwrite the caller's mask.
    return inverseMask.clone();
}

bool FrameContext::isMotionLow() const {
    int moving = 0;
    if (motionBits.size() >= 6)
        for (size_t i = motionBits.size() - 6; i < motionBits.size(); ++i)
            moving += motionBits[i];
    return moving / 6.0 <= 1.0;
}

void FrameContext::meanRecentLeftTip(cv::Point& mean) const { mean = meanRecentTip(leftTipPath); }

void FrameContext::meanRecentRightTip(cv::Point& mean) const { mean = meanRecentTip(rightTipPath); }

void FrameContext::recentLeftTipDistances(std::vector<float>& distances) const {
    recentTipDistances(leftTipPath, distances);
}

void FrameContext::recentRightTipDistances(std::vector<float>& distances) const {
    recentTipDistances(rightTipPath, distances);
}

float FrameContext::leftTipJitter() const { return tipJitter(leftTipPath); }

float FrameContext::rightTipJitter() const { return tipJitter(rightTipPath); }

int FrameContext::countBrightPixels(int x, int y, int width, int height) const {
    // The history counts as ready once the eighth update ends, but motionMask is first filled on
    // the ninth, and it is released whenever a frame could not be compared; hence both tests.
    if (!motionHistoryReady() || motionMask.empty())
        return 0;
    const cv::Rect scaled(roundToInt(x * 0.25), roundToInt(y * 0.25), roundToInt(width * 0.25),
                          roundToInt(height * 0.25));
    const cv::Rect r = clipRect(scaled, motionMask.size());
    if (r.empty())
        return 0;
    return cv::countNonZero(motionMask(r) == 255);
}

}  // namespace vc
