/*
 * Finds a red pad, its strip and its slit in the frame context's red mask and keeps that geometry
 * in step with the pad afterwards. padCalibrationStep gathers pad boxes until the list is full,
 * demands that they agree, and derives the rest from the first box; completeCalibration then
 * stores the background. From there trackPadShift moves the stored geometry, which the work
 * region, the strip check and the placement measurement read. The slit stays relative to a pad
 * box, while strip and target line are in frame coordinates, so the two must not be mixed without
 * adding the box's origin.
 */
#include "detectors/suture/detect_corporeal_suture.h"

#include "scoring/tool_path_history.h"
#include "vision/checked_int.h"
#include "vision/frame_context.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vc {

namespace {

// First and last index whose count exceeds the threshold; false when none.
bool countSpan(const cv::Mat& counts, int threshold, int& first, int& last) {
    first = last = -1;
    // Gaps inside the span do not split it: counts 0, 9, 0, 9, 0 with threshold 6 give 1 to 3.
    for (int i = 0; i < static_cast<int>(counts.total()); ++i) {
        if (counts.at<int>(i) > threshold) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return first >= 0;
}

// Red pixels of each column of [x0, x1) between two rows (both included),
// clipped to the mask; columns outside it are left out.
std::vector<int> redPerColumn(const cv::Mat& mask, int x0, int x1, int yA, int yB) {
    std::vector<int> counts;
    // The rows may come in either order. If clipping leaves no rows, each column still adds a
    // zero, so the result's length depends on the columns alone.
    const int top = std::max(std::min(yA, yB), 0);
    const int bottom = std::min(std::max(yA, yB), mask.rows - 1);
    for (int x = std::max(x0, 0); x < std::min(x1, mask.cols); ++x) {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            n += mask.at<unsigned char>(y, x) != 0;
        counts.push_back(n);
    }
    return counts;
}

int countBelow(const std::vector<int>& counts, float limit) {
    return static_cast<int>(
        std::count_if(counts.begin(), counts.end(), [&](int n) { return n < limit; }));
}

}  // namespace

cv::Rect findPadBox(const cv::Mat& mask) {
    cv::Rect box(-1, -1, -1, -1);
    if (mask.empty() || mask.type() != CV_8UC1)
        return box;
    const cv::Size quarter(truncToInt(mask.cols * 0.25 + 0.5), truncToInt(mask.rows * 0.25 + 0.5));
    if (quarter.area() == 0)
        return box;
    cv::Mat small, binary, rows, cols;
    cv::resize(mask, small, quarter, 0, 0, cv::INTER_LINEAR);
    // Interpolation leaves in-between values at edges, so anything non-zero counts as red.
    // Dividing the 255s down to 1 makes the sums below plain pixel counts.
    cv::compare(small, 0, binary, cv::CMP_NE);
    binary /= 255;
    cv::reduce(binary, rows, 1, cv::REDUCE_SUM, CV_32S);
    cv::reduce(binary, cols, 0, cv::REDUCE_SUM, CV_32S);
    // One threshold, from the quarter width, for rows and columns alike.
    const int t = truncToInt(quarter.width * 0.04 + 0.5);
    int first = 0, last = 0;
    // A mask 640 wide has a quarter width of 160 and a threshold of 6, so a row needs 7 red
    // pixels. Rows 10 to 50 give y 40 and height 160; a single row gives height 0, which the
    // callers reject.
    if (countSpan(rows, t, first, last)) {
        box.y = first * 4;
        box.height = (last - first) * 4;
    }
    if (countSpan(cols, t, first, last)) {
        box.x = first * 4;
        box.width = (last - first) * 4;
    }
    return box;
}

DetectCorporealSuture::DetectCorporealSuture(FrameContext* context) : DetectTask(context) {}

DetectCorporealSuture::~DetectCorporealSuture() = default;

int DetectCorporealSuture::frameWidth() const { return frameContext->gray.cols; }

int DetectCorporealSuture::frameHeight() const { return frameContext->gray.rows; }

cv::Rect DetectCorporealSuture::newestPadBox() const {
    // A full list of 20 gives index 19; the clamp turns an empty list into index 0 instead of -1.
    return padBoxes[static_cast<size_t>(std::clamp(padBoxCount - 1, 0, kPadBoxes - 1))];
}

bool DetectCorporealSuture::padCalibrationStep(const cv::Mat& slitMask) {
    const float w = static_cast<float>(frameWidth());
    const cv::Rect box = findPadBox(frameContext->redMask);
    // A box can come with a width but no height (red columns without a
    // single red row): that is no pad.
    if (box.width > 0 && box.height > 0 && padBoxCount < kPadBoxes)
        padBoxes[static_cast<size_t>(padBoxCount++)] = box;
    if (padBoxCount < kPadBoxes)
        return false;

    // The tolerance is 2% of the frame width. Resetting the count is enough to start over, since
    // new boxes overwrite the old ones from index 0.
    if (!rectCentresSteady(std::vector<cv::Rect>(padBoxes.begin(), padBoxes.end()), 0.02f * w)) {
        padBoxCount = 0;
        return false;
    }
    // This must come before updateWorkRoi, which reads the slit and strip it sets.
    locatePadAndSlit(slitRect, slitColumn, slitLine, slitMask, padBoxes[0]);
    updateWorkRoi();
    const cv::Rect& pad = padBoxes[0];
    // For a pad of 300 by 200 the slit may be at most 60 wide and must be at least 40 tall.
    if (slitRect.width > 0.2 * pad.width || slitRect.height < 0.2 * pad.height) {
        padBoxCount = 0;
        return false;
    }
    return true;
}

void DetectCorporealSuture::completeCalibration() {
    calibrated = true;
    // A deep copy, so later changes to the grey frame leave the background alone.
    frameContext->gray.copyTo(frameContext->background);
    frameContext->updateRedMaskEdges();
    frameContext->motionRatios.clear();
}

void DetectCorporealSuture::locatePadAndSlit(cv::Rect& slit, int& column, LineEquation& line,
                                             const cv::Mat& mask, const cv::Rect& padBox) {
    // The slit's values go out through the parameters, but the strip and target line always
    // replace the members.
    const PadLayout layout = locatePadLayout(mask, padBox, frameContext->gray);
    slit = layout.slitRect;
    column = layout.slitColumn;
    line = layout.slitLine;
    stripRect = layout.stripRect;
    targetLine = layout.targetLine;
}

void DetectCorporealSuture::updateWorkRoi() {
    const cv::Rect b = newestPadBox();
    const cv::Rect& s = slitRect;
    const cv::Rect& t = stripRect;
    // The slit needs the pad's origin added, the strip does not. With pad x 100 and a slit at 90,
    // 20 wide, the region runs from 176 to 224, 14 pixels beyond the slit on either side.
    workRoi = cv::Rect(b.x + s.x - truncToInt(0.7 * s.width), t.y + truncToInt(0.1 * t.height),
                       truncToInt(2.4 * s.width), truncToInt(0.8 * t.height));
}

void DetectCorporealSuture::trackPadShift() {
    if (++frameCounter % 10 != 0)
        return;
    cv::Rect& ref = padBoxes[0];
    const int tol = truncToInt(ref.width * 0.05 + 0.5);
    const cv::Rect n = findPadBox(frameContext->redMask);
    if (n.width <= 0 || n.height <= 0)
        return;
    // A box whose size differs by 21 pixels or more is not taken for the same pad moved.
    if (std::abs(n.width - ref.width) >= 21 || std::abs(n.height - ref.height) >= 21)
        return;
    // Small moves leave the reference where it is, so slow drift adds up: with a tolerance of 15,
    // two moves of 8 pixels trigger a shift.
    if (std::abs(ref.x - n.x) <= tol && std::abs(ref.y - n.y) <= tol)
        return;
    const cv::Point shift(n.x - ref.x, n.y - ref.y);
    // All boxes move together because newestPadBox reads a later entry than the reference.
    // slitRect needs no shift, being relative to the pad.
    for (cv::Rect& r : padBoxes)
        r += shift;
    stripRect += shift;
    for (cv::Point& p : targetLine)
        p += shift;
    updateWorkRoi();
}

void DetectCorporealSuture::computeShiftedOverlap(cv::Size size, cv::Rect& source,
                                                  cv::Rect& destination,
                                                  cv::Rect& currentPad) const {
    const cv::Rect& ref = referencePadBox;
    const cv::Rect& now = padBoxes[0];
    const int dx = ref.x - now.x, dy = ref.y - now.y;
    // A pad moved 8 pixels right gives dx -8: in a 640-wide image, source columns from 0 land at
    // 8, with width 631.
    if (dx < 0) {
        source.x = 0;
        source.width = size.width - 1 + dx;
        destination.x = -dx;
    } else {
        source.x = dx;
        source.width = size.width - dx - 1;
        destination.x = 0;
    }
    if (dy > 0) {
        source.y = dy;
        source.height = size.height - dy - 1;
        destination.y = 0;
    } else {
        source.y = 0;
        source.height = size.height - 1 + dy;
        destination.y = -dy;
    }
    destination.width = source.width;
    destination.height = source.height;
    currentPad = {std::min(ref.x, now.x), std::min(ref.y, now.y), ref.width, ref.height};
}

bool DetectCorporealSuture::isStripVisible() const {
    const cv::Mat& mask = frameContext->redMask;
    if (mask.empty())
        return true;
    const cv::Rect& t = stripRect;
    const cv::Rect& s = slitRect;
    const cv::Rect b = newestPadBox();
    const float top = 0.98f * t.y;
    const int yB = b.y + s.y;
    const std::vector<int> upper = redPerColumn(mask, t.x, t.x + t.width, truncToInt(top), yB);
    const int limitA = truncToInt(std::fabs(yB - top));
    const float bottom = 1.02f * t.y + t.height;
    const int yC = b.y + s.y + s.height;
    const std::vector<int> lower = redPerColumn(mask, t.x, t.x + t.width, yC, truncToInt(bottom));
    const int limitB = truncToInt(std::fabs(bottom - yC));
    // Counts columns less than 60% red in the bands above and below the slit. With a slit 20 wide,
    // 8 such columns in either band are enough for the strip to count as visible.
    const int nA = countBelow(upper, 0.6f * limitA);
    const int nB = countBelow(lower, 0.6f * limitB);
    return !(nA < 0.4f * s.width && nB < 0.4f * s.width);
}

void DetectCorporealSuture::checkStrip() {
    // Without a history the time is 0, so the strip counts as visible while frameTime is below 1.
    const float seen = toolPath ? toolPath->lastSeenTime() : 0.0f;
    stripVisible = seen > frameTime - 1.0f ? true : isStripVisible();
}

cv::Point DetectCorporealSuture::measurePlacement(float& mm, const cv::Mat& grey,
                                                  const cv::Rect& region,
                                                  const cv::Rect& reference) const {
    // The sums take in one row and one column past the region.
    const cv::Rect summed =
        clipRect({region.x, region.y, region.width + 1, region.height + 1}, grey.size());
    const cv::Rect searched = clipRect(region, grey.size());
    if (summed.empty() || searched.empty() || grey.type() != CV_8UC1 || reference.height <= 0)
        return {-1, -1};
    cv::Mat colSums, rowSums;
    cv::reduce(grey(summed), colSums, 0, cv::REDUCE_SUM, CV_32S);
    cv::reduce(grey(summed), rowSums, 1, cv::REDUCE_SUM, CV_32S);
    // The knot is dark thread on the white strip: its column and row have the
    // smallest grey sums. Ties keep the rightmost column and the lowest row.
    auto darkest = [](const cv::Mat& sums, int count) {
        int best = 0;
        for (int i = 1; i < count; ++i)
            if (sums.at<int>(i) <= sums.at<int>(best))
                best = i;
        return best;
    };
    // The extra column and row add to the sums but cannot win: a region at x 50, 30 wide, sums 31
    // columns and searches the first 30.
    const cv::Point peak(summed.x + darkest(colSums, searched.x + searched.width - summed.x),
                         summed.y + darkest(rowSums, searched.y + searched.height - summed.y));
    const cv::Point mid((targetLine[0].x + targetLine[1].x) / 2,
                        (targetLine[0].y + targetLine[1].y) / 2);
    const float dx = static_cast<float>(peak.x - mid.x), dy = static_cast<float>(peak.y - mid.y);
    // 0.015625 is 1/64, so a reference 256 tall means 4 pixels per millimetre; offsets of 12 and
    // 16 make 20 pixels, or 5 mm.
    mm = std::sqrt(dx * dx + dy * dy) / (reference.height * 0.015625f);
    return peak;
}

}  // namespace vc
