// Circle cutting on a napkin with two marked circles.
#pragma once

#include "detectors/circle/detect_all_circle.h"

namespace vc {

class DetectTwoCircle : public DetectAllCircle {
public:
    static constexpr float kMarginFactor = 0.2f;

    explicit DetectTwoCircle(FrameContext* context);

    // The watched circle is the second one of each detection.
    cv::Rect targetRect() const override;
    void calibrateStep() override;
    // The cut of this exercise is not measured.
    CutMeasurement measureCut(const cv::Mat& grey, const cv::Rect& target,
                              cv::Point pieceCentre) const override;

    std::array<cv::Rect, kCalibrationFrames> secondRects{};
};

}  // namespace vc
