/*
 * Calibrates on the first round dark contour of each step and scores a cut by comparing how
 * darkness is spread around the hole with how it is spread around the piece. Accepted boxes fill
 * calibrationRects one per step; once the set is full and steady the calibration edges are built,
 * and the first box serves as the target.
 */
#include "detectors/circle/detect_circle.h"

#include "vision/frame_context.h"

#include <opencv2/imgproc.hpp>

namespace vc {

DetectCircle::DetectCircle(FrameContext* context) : DetectAllCircle(context) {}

cv::Rect DetectCircle::targetRect() const { return calibrationRects[0]; }

void DetectCircle::calibrateStep() {
    const int w = frameWidth();
    for (const auto& contour : findDarkContours(96, 1, 0)) {
        cv::Rect box;
        if (!isRoundContour(contour, w, &box))
            continue;
        calibrationRects[static_cast<size_t>(calibrationCount++)] = box;
        // A run starts only where the instruments can be seen below the circle.
        if (calibrationCount == 1 && !startZoneFits(box, frameHeight())) {
            calibrationCount = 0;
            continue;
        }
        break;
    }
    if (calibrationCount < kCalibrationFrames)
        return;
    // One unsteady set discards the whole run, not just the odd box, so collecting starts again
    // from the first slot.
    if (!detectionsSteady(calibrationRects)) {
        calibrationCount = 0;
        return;
    }
    buildCalibrationEdges(1);
}

CutMeasurement DetectCircle::measureCut(const cv::Mat& grey, const cv::Rect& target,
                                        cv::Point pieceCentre) const {
    CutMeasurement m;
    // The hole and the piece are sampled with the same window, 130 by 130 pixels for a target of
    // 100 by 100, which keeps their sectors comparable.
    const int w = static_cast<int>(1.3 * target.width);
    const int h = static_cast<int>(1.3 * target.height);
    cv::Mat dark;
    cv::threshold(grey, dark, 80, 255, cv::THRESH_BINARY_INV);
    sectorCoverage(dark, target.x + target.width / 2, target.y + target.height / 2, w, h,
                   m.holeSectors);
    // The hole's own edge must not count for the piece lying next to it.
    const cv::Rect inside = target & cv::Rect(0, 0, dark.cols, dark.rows);
    if (!inside.empty())
        dark(inside).setTo(0);
    sectorCoverage(dark, pieceCentre.x, pieceCentre.y, w, h, m.pieceSectors);
    m.precision = cutScoreHalfBridged(m.pieceSectors, m.holeSectors);
    return m;
}

}  // namespace vc
