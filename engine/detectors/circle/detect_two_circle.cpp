/*
 * Calibrates on two marked rings found together and offers the second as the target, while its cut
 * measurement stays empty. A step counts only with exactly four round contours; it then fills
 * calibrationRects and secondRects side by side, so one counter indexes both and both must be
 * steady before the edges are built.
 */
#include "detectors/circle/detect_two_circle.h"

#include "vision/frame_context.h"

#include <algorithm>

namespace vc {

DetectTwoCircle::DetectTwoCircle(FrameContext* context) : DetectAllCircle(context) {}

cv::Rect DetectTwoCircle::targetRect() const { return secondRects[0]; }

void DetectTwoCircle::calibrateStep() {
    const int w = frameWidth();
    // Two marked rings give four round contours: the outer edge and the hole of each.
    std::vector<cv::Rect> round;
    for (const auto& contour : findDarkContours(90, 2, 1)) {
        cv::Rect box;
        if (!isRoundContour(contour, w, &box))
            continue;
        round.push_back(box);
        if (round.size() > 4)
            return;
    }
    if (round.size() != 4)
        return;
    calibrationRects[static_cast<size_t>(calibrationCount)] = round[1];
    secondRects[static_cast<size_t>(calibrationCount)] = round[3];
    ++calibrationCount;

    if (calibrationCount == 1) {
        // Both boxes are stored before this, because sorting loses the contour order that indices
        // 1 and 3 rely on. Widths of 80, 42, 82 and 40 send the 42 wide box to the zone check.
        std::stable_sort(round.begin(), round.end(),
                         [](const cv::Rect& a, const cv::Rect& b) { return a.width < b.width; });
        if (!startZoneFits(round[1], frameHeight()))
            calibrationCount = 0;
    }
    if (calibrationCount < kCalibrationFrames)
        return;
    if (!detectionsSteady(calibrationRects) || !detectionsSteady(secondRects)) {
        calibrationCount = 0;
        return;
    }
    buildCalibrationEdges(2);
}

CutMeasurement DetectTwoCircle::measureCut(const cv::Mat&, const cv::Rect&, cv::Point) const {
    return CutMeasurement{};
}

}  // namespace vc
