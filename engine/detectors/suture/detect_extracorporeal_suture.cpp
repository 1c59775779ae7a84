/*
 * Follows the thread line and the instrument tips from frame to frame until three knots are
 * counted and the last one is measured. The first frames go to calibration, which also stores a
 * mask of the dark outlines around the pad; later frames go to trackKnots. There threadCounter
 * carries the evidence between frames: it rises with a found line, falls with a missed one, and
 * gates both the knot count and the closing checks.
 */
#include "detectors/suture/detect_extracorporeal_suture.h"

#include "detectors/suture/thread_segments.h"
#include "scoring/tool_path_history.h"
#include "vision/checked_int.h"
#include "vision/colour_classes.h"
#include "vision/frame_context.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace vc {

namespace {

// 255 where the grey value is at most `level`.
cv::Mat darkMask(const cv::Mat& grey, int level) {
    cv::Mat out;
    cv::threshold(grey, out, level, 255, cv::THRESH_BINARY_INV);
    return out;
}

}  // namespace

DetectExtracorporealSuture::DetectExtracorporealSuture(FrameContext* context)
    : DetectCorporealSuture(context) {}

DetectExtracorporealSuture::~DetectExtracorporealSuture() = default;

void DetectExtracorporealSuture::processFrame() {
    FrameContext& c = *frameContext;
    if (c.gray.empty() || c.frame.empty())
        return;
    // Allocates again only when the frame's size or type changes; workMask must be reassigned
    // then, or it would go on holding the old pixels.
    if (ownRedMask.size() != c.gray.size() || ownRedMask.type() != c.gray.type()) {
        ownRedMask.create(c.gray.size(), c.gray.type());
        // The context's work mask shares this mask's pixels.
        c.workMask = ownRedMask;
    }
    makeColorMaskMat(5, c.frame, ownRedMask);
    if (!calibrated)
        calibrate();
    else
        trackKnots();
}

void DetectExtracorporealSuture::calibrate() {
    const cv::Mat& red = frameContext->redMask;
    if (red.empty() || red.size() != frameContext->gray.size())
        return;
    if (padCalibrationStep(ownRedMask)) {
        buildReferenceMask(frameContext->gray);
        completeCalibration();
    }
}

void DetectExtracorporealSuture::trackKnots() {
    const float t = toolPath ? toolPath->lastSeenTime() : 0.0f;
    checkStrip();
    // The line is searched only once the tool has been out of sight for more than a second. After
    // the third knot, a frame later than the last sighting is enough.
    if (frameTime - 1.0f > t)
        findThreadLine();
    else if (knotCount == kKnots && frameTime > t)
        findThreadLine();

    if (threadCounter == kThreadSteady)
        knotArmed = true;
    if (!knotArmed)
        return;

    if (threadCounter <= 0 && frameTime - 1.0f > t && knotCount == kKnots) {
        if (!matchesReferenceMask(frameContext->gray))
            return;
        if (!measureKnotPlacement(workRoi, frameContext->gray))
            return;
        // The line must still be missing in a second search of this frame.
        findThreadLine();
        // Each search moves the counter by one: from 0 a second miss gives -1 and ends the suture,
        // while a find gives 1 and leaves it open.
        sutureDone = threadCounter <= -1;
        return;
    }
    // isTipNearSlit changes nearCount, so it stands last: it runs only for a tool seen within the
    // last 0.1 s and while knots are still to come.
    if (static_cast<double>(t) > static_cast<double>(frameTime) - 0.1 && knotCount < kKnots &&
        isTipNearSlit()) {
        ++knotCount;
        knotArmed = false;
        threadCounter = 0;
        nearCount = 0;
        knotFlag = true;
    }
}

void DetectExtracorporealSuture::findThreadLine() {
    const cv::Mat inverse = frameContext->updateInverseMask();
    std::vector<ThreadSegment> pieces;
    findSlantedSegments(inverse, pieces);

    const cv::Rect b = newestPadBox();
    const cv::Rect& s = slitRect;
    targetPoint = {b.x + s.x + s.width / 2, b.y + s.y + s.height / 2};
    if (findThreadGroup(pieces, targetPoint, 0.5f * s.height, threadAngle)) {
        if (threadCounter < kThreadSteady)
            ++threadCounter;
        return;
    }
    if (threadCounter > -1)
        --threadCounter;
}

bool DetectExtracorporealSuture::isTipNearSlit() {
    const cv::Point tip = threadAngle < 90.0f ? frameContext->leftTip : frameContext->rightTip;
    const double dx = tip.x - targetPoint.x, dy = tip.y - targetPoint.y;
    const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    // Near frames add up without having to be consecutive; a far frame leaves the count as it is.
    // The integer half lets a slit 41 high accept distances below 20.
    if (d < static_cast<float>(slitRect.height / 2))
        ++nearCount;
    return nearCount >= kNearFramesForKnot;
}

bool DetectExtracorporealSuture::measureKnotPlacement(const cv::Rect& q, const cv::Mat& grey) {
    // Columns q.x .. q.x + width - 1, rows q.y .. q.y + height, within the image.
    const cv::Rect counted = clipRect({q.x, q.y, q.width, q.height + 1}, grey.size());
    if (counted.empty())
        return false;
    const cv::Mat dark = darkMask(grey(counted), 93);
    const double n = cv::countNonZero(dark);
    const double area = static_cast<double>(q.width) * q.height;
    if (!(0.003 * area < n && n < 0.2 * area))
        return false;
    // Measured into a copy, so a failed try leaves placementMm as it was.
    float mm = placementMm;
    if (measurePlacement(mm, grey, q, padBoxes[0]).x < 0)
        return false;
    placementMm = mm;
    return true;
}

cv::Rect DetectExtracorporealSuture::blankedPad(cv::Size image) const {
    const cv::Rect b = newestPadBox();
    const int margin = truncToInt(0.03 * b.width);
    // A pad 210 wide and 105 high is blanked from 6 columns left of it to 6 columns right of it,
    // and 136 rows down from its top.
    cv::Rect r(b.x - margin, b.y, margin + truncToInt(1.03 * b.width), truncToInt(1.3 * b.height));
    if (b.y + r.height > image.height)
        r.height = image.height - b.y;
    return clipRect(r, image);
}

cv::Mat DetectExtracorporealSuture::darkAroundPad(const cv::Mat& grey) const {
    cv::Mat dark = darkMask(grey, 137);
    const cv::Rect pad = blankedPad(grey.size());
    if (!pad.empty())
        dark(pad).setTo(0);
    return dark;
}

void DetectExtracorporealSuture::buildReferenceMask(const cv::Mat& grey) {
    const cv::Mat dark = darkAroundPad(grey);
    // The gradient keeps a band about 7 pixels to either side of a dark outline, so an edge that
    // has shifted slightly is still covered when this mask is subtracted.
    cv::morphologyEx(dark, referenceMask, cv::MORPH_GRADIENT,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(15, 15)),
                     cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
}

bool DetectExtracorporealSuture::matchesReferenceMask(const cv::Mat& grey) const {
    if (referenceMask.size() != grey.size())
        return false;
    cv::Mat fresh;
    cv::subtract(darkAroundPad(grey), referenceMask, fresh);
    const int w = grey.cols, h = grey.rows;
    const int top = newestPadBox().y;
    // Columns 5 .. w - 6 and rows from the pad's top to h - 5.
    const cv::Rect counted = clipRect({5, top, w - 10, h - 5 - top + 1}, grey.size());
    const int n = counted.empty() ? 0 : cv::countNonZero(fresh(counted));
    // In a frame 640 wide the limit is 74, so up to 73 new dark pixels still match.
    return n < truncToInt(w * 0.117);
}

}  // namespace vc
