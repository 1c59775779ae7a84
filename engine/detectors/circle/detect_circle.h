// Precision cutting with one marked circle.
#pragma once

#include "detectors/circle/detect_all_circle.h"

namespace vc {

class DetectCircle : public DetectAllCircle {
public:
    static constexpr float kMarginFactor = 0.34f;

    explicit DetectCircle(FrameContext* context);

    cv::Rect targetRect() const override;
    void calibrateStep() override;
    // The target is given in pixels of the grey image and may reach past its border, since it is
    // clipped before use; pieceCentre uses the same coordinates.
    CutMeasurement measureCut(const cv::Mat& grey, const cv::Rect& target,
                              cv::Point pieceCentre) const override;
};

}  // namespace vc
