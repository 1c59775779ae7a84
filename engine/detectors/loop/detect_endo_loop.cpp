/*
 * Follows a red target from calibration to the final measurement of where a loop was tied on it.
 * Each frame redraws the red mask; until calibrated, it feeds a set of target records, and
 * afterwards it is compared with the previous and the first calibrated mask. Quiet frames update
 * the search regions, the loop flag and the votes on the mark bar, and a vote for change opens the
 * test for a cut thread. After the cut the detector waits for scissors, then for a long still
 * spell without tools, and measures once.
 */
#include "detectors/loop/detect_endo_loop.h"

#include "detectors/loop/loop_tying_position.h"
#include "tracking/tool_tracker.h"
#include "vision/checked_int.h"
#include "vision/colour_classes.h"
#include "vision/contours.h"
#include "vision/frame_context.h"
#include "vision/geometry.h"
#include "vision/image_filters.h"
#include "vision/profile_sampling.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vc {

namespace {

constexpr int kTargetColourClass = 4;
constexpr int kDarkLevel = 130;

bool present(const cv::Point& p) { return p.x > -1; }

// The last `frames` entries of a tip path.
template <typename Test>
bool anyRecent(const std::vector<cv::Point>& path, size_t frames, Test test) {
    // A path of 700 entries with 120 frames asked for is read from entry 580; a shorter path is
    // read whole, and an empty one gives false.
    const size_t from = path.size() > frames ? path.size() - frames : 0;
    for (size_t i = from; i < path.size(); ++i)
        if (test(path[i]))
            return true;
    return false;
}

float distanceToRect(const cv::Point& p, const cv::Rect& r) {
    // The 0 wins while the point lies within the rectangle's span, so a point inside has distance
    // 0. For a rectangle from x 100 to 150, a point at x 160 gives dx 10.
    const float dx = static_cast<float>(std::max({r.x - p.x, 0, p.x - (r.x + r.width)}));
    const float dy = static_cast<float>(std::max({r.y - p.y, 0, p.y - (r.y + r.height)}));
    return std::sqrt(dx * dx + dy * dy);
}

// Share of the rectangle's pixels (cut to the images) in which two masks differ.
float changedShare(const cv::Mat& a, const cv::Mat& b, const cv::Rect& r) {
    // Missing masks or masks of different size count as unchanged, so a caller sees no movement
    // before there is something to compare.
    if (a.empty() || b.empty() || a.size() != b.size())
        return 0.f;
    const cv::Rect inside = clipRect(r, a.size());
    if (inside.empty())
        return 0.f;
    cv::Mat diff;
    cv::compare(a(inside), b(inside), diff, cv::CMP_NE);
    return static_cast<float>(cv::countNonZero(diff)) / static_cast<float>(inside.area());
}

// The first outer blob that fills enough of its box and spans a fifth of the
// frame's width: the target.
cv::Rect firstTargetBlob(const cv::Mat& mask, int frameWidth) {
    for (const auto& contour : findOuterContours(mask)) {
        const cv::Rect b = cv::boundingRect(contour);
        // The contour must fill more than about 42 percent of its box (1 / 2.4), and in a frame
        // 640 wide the box must be wider than 128 pixels. The first match is taken, not the
        // largest.
        if (std::fabs(cv::contourArea(contour)) * 2.4 > b.area() && b.width > 0.2 * frameWidth)
            return b;
    }
    return cv::Rect(0, 0, 0, 0);
}

// The older contour scanner treated the image's outer pixel frame as empty.
void clearBorder(cv::Mat& image) {
    cv::rectangle(image, cv::Rect(0, 0, image.cols, image.rows), cv::Scalar(0), 1);
}

}  // namespace

DetectEndoLoop::DetectEndoLoop(FrameContext* context) : DetectTask(context) {
    searchRegions.fill(cv::Rect(0, 0, 0, 0));
}

DetectEndoLoop::~DetectEndoLoop() = default;

int DetectEndoLoop::frameWidth() const { return frameContext->gray.cols; }

int DetectEndoLoop::frameHeight() const { return frameContext->gray.rows; }

void DetectEndoLoop::processFrame() {
    const FrameContext& c = *frameContext;
    if (c.frame.empty() || c.gray.empty())
        return;
    shareWorkMask();
    makeColorMaskMat(kTargetColourClass, c.frame, targetMask);
    targetMask.row(targetMask.rows - 1).setTo(0);

    // This tests the state from before calibrate() runs, so the frame that completes the
    // calibration leaves currentMask empty. The masks, and with them the legs, start on the next
    // frame.
    if (calibrated)
        updateMasks();
    if (!calibrated)
        calibrate();
    else
        trackLoop();
    if (legs[0].x == kUnsetIndex && !currentMask.empty())
        findLegs(currentMask, targetBox, legs);
}

// The tracker's knot-pusher search reads the work mask, which is this mask
// with the grey frame added by the detector set.
void DetectEndoLoop::shareWorkMask() {
    const cv::Mat& gray = frameContext->gray;
    if (targetMask.size() != gray.size() || targetMask.type() != CV_8UC1)
        targetMask.create(gray.size(), CV_8UC1);
    // Assigning a cv::Mat shares its pixels rather than copying them. Comparing the data pointers
    // shows whether both still use one buffer, which a new allocation of either would end.
    if (frameContext->workMask.data != targetMask.data)
        frameContext->workMask = targetMask;
}

void DetectEndoLoop::updateMasks() {
    // The swap keeps last frame's mask and hands the older buffer to the threshold for reuse. On
    // the first calibrated frame previousMask is still empty, which targetChanged() reports as no
    // change.
    std::swap(previousMask, currentMask);
    cv::threshold(targetMask, currentMask, 128, 255, cv::THRESH_BINARY);
    if (initialMask.empty())
        initialMask = currentMask.clone();
}

cv::Mat DetectEndoLoop::darkPixels() const {
    cv::Mat dark;
    cv::threshold(frameContext->gray, dark, kDarkLevel, 255, cv::THRESH_BINARY_INV);
    return dark;
}

cv::Rect DetectEndoLoop::findTargetBox() const {
    const int W = frameWidth(), H = frameHeight();
    // The filtering below erases pixels, so it works on a copy; targetMask shares its pixels with
    // the tracker's work mask.
    cv::Mat m = targetMask.clone();
    eraseShortColumnRunsInRect(m, truncToInt(0.1 * H), truncToInt(0.1 * W), truncToInt(0.1 * H),
                               truncToInt(0.8 * W), truncToInt(0.8 * H));
    cv::dilate(m, m, cv::Mat());
    // calibrate() sets the width to 0 before searching, so this erasing applies only when an
    // already known target is being followed.
    if (targetBox.width > 0) {
        // Above the known target lie the knot pusher and the thread.
        const int x0 = targetBox.x - truncToInt(0.03 * W);
        const cv::Point to(x0 + targetBox.width + truncToInt(0.06 * H),
                           targetBox.y + truncToInt(0.05 * H));
        cv::rectangle(m, cv::Point(x0, 0), to, cv::Scalar(0), cv::FILLED);
    }
    clearBorder(m);
    return firstTargetBlob(m, W);
}

bool DetectEndoLoop::measureWaistMark(const cv::Rect& box, cv::Rect& waistBand,
                                      float& waistRatio) const {
    // Resetting the band first means that each early return leaves it marked as not found. The
    // ratio is left untouched on failure, and calibrate() sets it to -1 itself.
    waistBand = unsetLoopRect();
    const int h = box.height;
    const int x1 = box.x + box.width / 3;
    const int x2 = box.x + truncToInt(2.0 * box.width / 3.0);
    const std::vector<int> p = sampleQuadProfile(targetMask, kProfileCount, {x1, box.y},
                                                 {x2, box.y}, {x1, box.y + h}, {x2, box.y + h});
    if (h < 4 || static_cast<int>(p.size()) < h)
        return false;
    // The top is the first row in the upper quarter above 90 percent of the peak, the bottom the
    // last row in the lower quarter above 12 percent. The low second limit lets a much narrower
    // lower end still count.
    const float peak = static_cast<float>(p[argMaxInt(p, h - 1)]);
    int top = -1, bottom = -1;
    for (int i = 0; i < h / 4; ++i)
        if (p[i] > 0.9f * peak) {
            top = i;
            break;
        }
    for (int i = h - 1; i > truncToInt(0.75 * h); --i)
        if (p[i] > 0.12f * peak) {
            bottom = i;
            break;
        }
    if (top < 0 || bottom < 0)
        return false;
    const int span = bottom - top;
    // The window for the waist is counted from the top of the box. With top 5 and bottom 95 the
    // span is 90, so rows 71 down to 55 are searched; a waist at row 65 gives a ratio of 60 / 90,
    // about 0.67. Among equal rows the lowest one wins.
    const int a = truncToInt(0.6 * span), b = truncToInt(0.8 * span);
    int waist = -1;
    for (int i = std::max(a, b) - 1; i > std::min(a, b); --i)
        if (waist < 0 || p[i] < p[waist])
            waist = i;
    if (waist < 0)
        return false;
    waistBand = cv::Rect(x1, box.y + waist - 2, box.width / 3, 5);
    waistRatio = static_cast<float>(waist - top) / static_cast<float>(span);
    return true;
}

cv::Rect DetectEndoLoop::findMarkBar(const cv::Rect& t) const {
    // Only the lower 40 percent of the box is searched, clipped to the mask because a box near the
    // frame's edge could otherwise select pixels outside it.
    const cv::Rect cut = clipRect(
        cv::Rect(t.x, t.y + truncToInt(0.6 * t.height), t.width, truncToInt(0.4 * t.height)),
        targetMask.size());
    if (cut.empty())
        return unsetLoopRect();
    cv::Mat part;
    cv::dilate(targetMask(cut), part, cv::Mat());
    clearBorder(part);
    std::vector<cv::Rect> bars;
    for (const auto& contour : findOuterContours(part)) {
        cv::Rect b = cv::boundingRect(contour);
        // A bar must be taller than 40 percent of the strip and between a tenth and a third of its
        // width, which drops specks as well as bars that have merged into one wide blob.
        if (b.height > 0.4 * part.rows && 3 * b.width < part.cols && b.width > 0.1 * part.cols) {
            // A bar cut short by the loop still stands for the whole bar.
            if (b.y + b.height < part.rows - 2)
                b.height = part.rows - 2 - b.y;
            bars.push_back(b);
            if (bars.size() == 3)
                break;
        }
    }
    if (bars.size() != 3)
        return unsetLoopRect();
    const int inner = innerOfThree(bars);
    if (inner < 0)
        return unsetLoopRect();
    // The bars were measured inside the strip, so its corner is added to return to frame
    // coordinates.
    return bars[inner] + cut.tl();
}

int DetectEndoLoop::targetBottomOffset(const cv::Mat& dark, const cv::Rect& r) const {
    const int y0 = r.y + truncToInt(0.5 * r.height);
    const int y1 = r.y + truncToInt(1.5 * r.height);
    const std::vector<int> rows = sampleQuadProfile(
        dark, kProfileCount, {r.x, y0}, {r.x + r.width, y0}, {r.x, y1}, {r.x + r.width, y1});
    // Sampling starts at the middle of the box and ends half a height below it. For a box 200
    // high, the first row with too few dark pixels at index 130 gives a height of 230. If the
    // middle row itself has too few, or no such row turns up, the given height is kept.
    const int few = truncToInt(0.05 * r.width);
    for (int i = 0; i + 1 < static_cast<int>(rows.size()); ++i)
        if (rows[i] < few)
            return i == 0 ? r.height : truncToInt(0.5 * r.height) + i;
    return r.height;
}

std::array<cv::Rect, kLoopRegionCount> DetectEndoLoop::searchRegionsFor(const cv::Rect& r, int W,
                                                                        int H) {
    auto fitRight = [W](cv::Rect& b) {
        if (b.x + b.width > W - 1)
            b.width = W - b.x - 1;
    };
    auto fitBottom = [H](cv::Rect& b) {
        if (b.y + b.height > H - 1)
            b.height = H - b.y - 1;
    };
    // The order of the result is left, right, below, above. For a box at (200, 100) of 100 by 150
    // in a 640 by 480 frame, the side regions are 20 wide and 157 high at x 175 and 305, and the
    // lower one is 150 by 25 at (175, 250).
    const int d = truncToInt(0.25 * r.width + 0.5);
    const int top = std::max(1, r.y);
    cv::Rect a(std::max(1, r.x - d), top, truncToInt(0.2 * r.width + 0.5), d + r.height);
    fitRight(a);
    fitBottom(a);

    cv::Rect b = a;
    b.x = std::min(W - 1, r.x + r.width + truncToInt(0.05 * r.width + 0.5));

    cv::Rect below = a;
    below.width = truncToInt(0.1 * r.width + 0.5) + r.width + 2 * a.width;
    fitRight(below);
    below.y = std::min(H - 1, r.y + r.height);
    below.height = a.height + top - r.height - r.y;
    fitBottom(below);
    // Near the bottom of the frame the clipped height can shrink to nothing or below. The region
    // then gets a tenth of the side height and is moved up, so that it still ends inside the
    // frame.
    if (below.height < 10)
        below.height = truncToInt(0.1 * a.height);
    if (below.y + below.height > H - 1)
        below.y = H - below.height - 1;

    // The shift is the height rounded down to an even number, so a region 25 high moves up by 24
    // rows and shares one row with the region below.
    cv::Rect above = below;
    above.y -= 2 * (below.height / 2);

    a.height = b.height = r.height + truncToInt(0.05 * r.height) + r.y - top;
    return {a, b, below, above};
}

void DetectEndoLoop::calibrate() {
    // A width of 0 stops findTargetBox() from erasing what lies above the previous box. It also
    // stays 0 when no target is seen, and such a frame adds no record.
    targetBox.width = 0;
    const cv::Rect box = findTargetBox();
    if (box.width > 0) {
        LoopCalibrationRecord record;
        record.targetBox = box;
        if (!measureWaistMark(box, record.waistBand, record.waistRatio))
            record.waistRatio = -1.f;
        if (calibrationCount < kCalibrationFrames)
            calibrationRecords[calibrationCount++] = record;
        targetBox = box;
    }
    if (calibrationCount < kCalibrationFrames)
        return;
    // Unsteady records reset the count, and finishCalibration() then leaves `calibrated` false
    // because it checks that count. The next frame begins a new set.
    if (!recordsSteady())
        calibrationCount = 0;
    finishCalibration();
}

// Neighbouring records agree on the target's place and on its waist. A
// record without a waist agrees with none: the tie is measured from it.
bool DetectEndoLoop::recordsSteady() const {
    // In a frame 640 wide the limit is 12 pixels, and since the distance is truncated too, a shift
    // of 12.9 still passes. Each record is compared with its neighbour only.
    const int limit = truncToInt(0.02 * frameWidth());
    for (int i = 0; i + 1 < kCalibrationFrames; ++i) {
        const LoopCalibrationRecord& a = calibrationRecords[i];
        const LoopCalibrationRecord& b = calibrationRecords[i + 1];
        if (a.waistBand.x < 0 || b.waistBand.x < 0)
            return false;
        const double dx =
            (a.targetBox.x + a.targetBox.width / 2) - (b.targetBox.x + b.targetBox.width / 2);
        const double dy =
            (a.targetBox.y + a.targetBox.height / 2) - (b.targetBox.y + b.targetBox.height / 2);
        if (truncToInt(std::sqrt(dx * dx + dy * dy)) > limit ||
            std::fabs(a.waistRatio - b.waistRatio) > 0.05f)
            return false;
    }
    return true;
}

void DetectEndoLoop::finishCalibration() {
    targetBox = calibrationRecords[0].targetBox;
    // The bars are sought in the full box, before its thin side columns are trimmed, while the
    // search regions below are built from the trimmed one. The copy r takes the measured height,
    // so targetBox keeps its calibrated height.
    markBar = findMarkBar(targetBox);
    trimTargetBox();
    cv::Rect r = targetBox;
    r.height = targetBottomOffset(darkPixels(), targetBox);
    searchRegions = searchRegionsFor(r, frameWidth(), frameHeight());
    calibrated = calibrationCount > 0;
}

// The box loses the columns at its sides in which the target is thin.
void DetectEndoLoop::trimTargetBox() {
    const cv::Rect& t = targetBox;
    const std::vector<int> columns =
        sampleQuadProfile(targetMask, kProfileCount, {t.x, t.y}, {t.x, t.y + t.height},
                          {t.x + t.width, t.y}, {t.x + t.width, t.y + t.height});
    // For a box 100 wide and 200 high, a column needs more than 40. If columns 8 and 90 are the
    // outermost ones to pass, the box moves right by 8 and becomes 82 wide. An empty profile
    // leaves the box as it is.
    const int thr = truncToInt(0.2 * t.height);
    const int w = std::min(t.width, static_cast<int>(columns.size()) - 1);
    int first = 0, last = 0;
    for (int i = 0; i <= w; ++i)
        if (columns[i] > thr) {
            first = i;
            break;
        }
    for (int i = w; i > first; --i)
        if (columns[i] > thr) {
            last = i;
            break;
        }
    targetBox.x += first;
    if (last > 0)
        targetBox.width = last - first;
}

bool DetectEndoLoop::scissorsSeen(size_t frames) const {
    const FrameContext& c = *frameContext;
    return (c.leftToolKind == kToolKindDark && anyRecent(c.leftTipPath, frames, present)) ||
           (c.rightToolKind == kToolKindDark && anyRecent(c.rightTipPath, frames, present));
}

bool DetectEndoLoop::knotPusherInside(const cv::Rect& r, size_t frames) const {
    const FrameContext& c = *frameContext;
    auto inside = [&r](const cv::Point& p) { return pointInRect(r, p.x, p.y); };
    return (c.leftToolKind == kToolKindKnotPusher && anyRecent(c.leftTipPath, frames, inside)) ||
           (c.rightToolKind == kToolKindKnotPusher && anyRecent(c.rightTipPath, frames, inside));
}

bool DetectEndoLoop::markChanged(float limit) const {
    if (currentMask.empty() || initialMask.empty() || markBar.x < 0 || markBar.width < 1)
        return false;
    // The comparison is with the first calibrated mask, so a bar that stays covered keeps counting
    // as changed. targetChanged() compares with the previous frame instead and therefore reacts
    // only to movement.
    return changedShare(currentMask, initialMask, markBar) >= limit;
}

bool DetectEndoLoop::targetChanged(float limit) const {
    if (currentMask.empty() || previousMask.empty())
        return false;
    return changedShare(currentMask, previousMask, targetBox) >= limit;
}

void DetectEndoLoop::voteMark() {
    if (markVotes.size() >= static_cast<size_t>(kMarkVotes))
        markVotes.pop_front();
    markVotes.push_back(markChanged(0.35f));
}

// The target as it stands now, its side edges kept from the calibration;
// the search regions follow it.
cv::Rect DetectEndoLoop::followTarget(const cv::Mat& dark) {
    const cv::Rect found = findTargetBox();
    // Only the top and the height come from the new blob, and without a blob the calibrated box is
    // used. The result is returned and not stored, so targetBox stays as calibrated.
    cv::Rect r =
        found.width > 0 ? cv::Rect(targetBox.x, found.y, targetBox.width, found.height) : targetBox;
    r.height = targetBottomOffset(dark, r);
    searchRegions = searchRegionsFor(r, frameWidth(), frameHeight());
    return r;
}

int8_t DetectEndoLoop::loopFlagCode() const {
    if (!calibrated || targetBox.x == kUnsetIndex)
        return kFlagUnset;
    // The tests run in order of precedence: scissors hide the knot pusher, and a pusher near the
    // target hides any movement of the target.
    if (scissorsSeen(120))
        return kFlagScissors;
    const FrameContext& c = *frameContext;
    const float near = 0.3f * static_cast<float>(targetBox.width);
    auto pusherAtTarget = [&](const std::vector<cv::Point>& path) {
        return anyRecent(path, 120, [&](const cv::Point& p) {
            // A tip at x 0 is skipped just like a missing one, so it cannot count as near a target
            // at the frame's left edge.
            if (p.x == 0 || !present(p))
                return false;
            return pointInRect(targetBox, p.x, p.y) || distanceToRect(p, targetBox) < near;
        });
    };
    bool pusherFar = false;
    if (c.leftToolKind == kToolKindKnotPusher) {
        if (pusherAtTarget(c.leftTipPath))
            return kFlagPusherNear;
        pusherFar = true;
    } else if (c.rightToolKind == kToolKindKnotPusher) {
        if (pusherAtTarget(c.rightTipPath))
            return kFlagPusherNear;
        pusherFar = true;
    }
    if (targetChanged(0.05f))
        return pusherFar ? kFlagPusherFarMoved : kFlagMoved;
    return kFlagIdle;
}

void DetectEndoLoop::testThreadCut(const cv::Mat& dark) {
    // The legs are measured again here because their heights must describe the target as it is
    // now, not as it was when they were first found.
    findLegs(currentMask, targetBox, legs);
    const cv::Rect& left = legs[0];
    const cv::Rect& right = legs[2];
    // Bars of unequal height: the target is bent or covered, and a dark
    // shape beside it is no evidence of a cut.
    if (left.x != kUnsetIndex && right.x != kUnsetIndex) {
        const float hl = static_cast<float>(left.height), hr = static_cast<float>(right.height);
        const float tallest = std::max(hl, hr);
        // Heights of 100 and 80 differ by 0.2 of the taller bar and stop the test, while 100 and
        // 90 give 0.1 and let it go on. If either bar is missing, the comparison is skipped.
        if (tallest > 0.f && std::fabs(hl - hr) / tallest > 0.16f)
            return;
    }
    // The loop ends at the first region that shows a cut, so a later region cannot overwrite a
    // positive result.
    for (int k = 0; k < kLoopRegionCount && !threadCut; ++k)
        threadCut = isThreadCutInRegion(dark, searchRegions[k], k, targetBox);
}

bool DetectEndoLoop::stillWithoutTools() const {
    const FrameContext& c = *frameContext;
    if (anyRecent(c.leftTipPath, kStillFrames, present) ||
        anyRecent(c.rightTipPath, kStillFrames, present))
        return false;
    const auto& bits = c.motionBits;
    // A motion history shorter than the window is checked whole, and an empty one counts as still.
    const size_t from = bits.size() > kStillFrames ? bits.size() - kStillFrames : 0;
    return std::find(bits.begin() + static_cast<long>(from), bits.end(), true) == bits.end();
}

void DetectEndoLoop::afterThreadCut() {
    if (!threadCut)
        return;
    const FrameContext& c = *frameContext;
    if (!afterCut) {
        // Equal kinds on both sides cannot tell which tool is the scissors, so the wait goes on
        // until exactly one side shows them in its newest entry.
        if (c.leftToolKind == c.rightToolKind)
            return;
        auto scissorsNow = [](int kind, const std::vector<cv::Point>& path) {
            return kind == kToolKindDark && !path.empty() && present(path.back());
        };
        if (scissorsNow(c.leftToolKind, c.leftTipPath) ||
            scissorsNow(c.rightToolKind, c.rightTipPath))
            afterCut = true;
        // The frame that sees the scissors ends here as well, so the placement is measured on a
        // later frame at the earliest.
        return;
    }
    if (stillWithoutTools())
        measurePlacement();
}

void DetectEndoLoop::measurePlacement() {
    cv::Mat eroded;
    cv::erode(targetMask, eroded, cv::Mat());
    clearBorder(eroded);
    const cv::Rect box = firstTargetBlob(eroded, frameWidth());
    if (box.width <= 0)
        return;
    const LoopCalibrationRecord& first = calibrationRecords[0];
    const float h0 = static_cast<float>(first.targetBox.height);
    const float waistMiddle = static_cast<float>(first.waistBand.y + first.waistBand.height / 2);
    // q is the waist's height above the target's lower edge as a share of the target's height,
    // taken from the first record. A target from y 100 to 300 with its waist at 220 gives 80 / 200
    // = 0.4.
    const float q = (static_cast<float>(first.targetBox.y) + h0 - waistMiddle) / h0;
    float mm = 0.f;
    // If the measurement fails, loopPlaced stays false and the next still frame tries again; once
    // it succeeds, trackLoop() returns at its start and the value is final.
    if (measureLoopTyingPosition(targetMask, frameContext->gray, box, q, mm)) {
        placement = mm;
        loopPlaced = true;
    }
}

void DetectEndoLoop::trackLoop() {
    const FrameContext& c = *frameContext;
    if (loopPlaced || c.leftTipPath.size() < kFollowFromEntries)
        return;
    const bool moving = !c.motionBits.empty() && c.motionBits.back();
    // Motion blocks only the search for a cut. Once the thread is cut, every frame goes on to
    // afterThreadCut(), which judges stillness over its own longer window.
    if (!moving && !threadCut) {
        if (scissorsSeen(30)) {
            // Scissors over the bar would themselves look like a change, so the votes collected so
            // far are dropped and gathered anew after they have left. The loop flag keeps its last
            // value meanwhile.
            markVotes.clear();
            return;
        }
        voteMark();
        const cv::Mat dark = darkPixels();
        const cv::Rect r = followTarget(dark);
        // With the pusher at the target the votes and regions are already updated, but the flag
        // and the cut test are left for a later frame.
        if (knotPusherInside(r, 10))
            return;
        loopFlag = loopFlagCode();
        // One vote for change among the last 80 is enough to run the cut test, so a bar that was
        // covered only briefly still leads to it.
        if (std::find(markVotes.begin(), markVotes.end(), true) != markVotes.end())
            testThreadCut(dark);
        if (!threadCut)
            return;
    }
    afterThreadCut();
}

}  // namespace vc
