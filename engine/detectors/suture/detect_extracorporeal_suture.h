// The extracorporeal suture (task type 4): the trainee lays the thread
// through the slit, ties each knot outside and pushes it down to the slit,
// three times. The thread shows as a long slanted line through the slit's
// centre; once that line has been seen steadily, an instrument tip that stays
// near the slit centre counts a knot. After the third knot, once the line has
// been seen again and then lost, the instruments are gone and the scene
// around the pad looks as at calibration, the knot's placement is measured
// and the suture is done.
#pragma once

#include "detectors/suture/detect_corporeal_suture.h"

#include <opencv2/core.hpp>

namespace vc {

class DetectExtracorporealSuture : public DetectCorporealSuture {
public:
    static constexpr int kThreadSteady = 10;  // threadCounter that arms the knot count
    static constexpr int kKnots = 3;
    static constexpr int kNearFramesForKnot = 6;

    explicit DetectExtracorporealSuture(FrameContext* context);
    ~DetectExtracorporealSuture() override;

    void processFrame() override;
    void calibrate() override;

    // One search for the thread line; moves threadCounter up when found and
    // down when not, within -1 .. 10.
    void findThreadLine();
    // Counts a frame with the instrument tip (the left one for a thread
    // leaning right) near the slit centre; true from the sixth.
    bool isTipNearSlit();
    // Measures the placement when the region holds a knot-sized dark blob.
    bool measureKnotPlacement(const cv::Rect& region, const cv::Mat& grey);
    void buildReferenceMask(const cv::Mat& grey);
    // Whether, with the pad blanked, hardly any dark pixel beside or below the
    // pad is new since calibration.
    bool matchesReferenceMask(const cv::Mat& grey) const;

    cv::Point targetPoint{kUnsetIndex, kUnsetIndex};  // the slit centre
    cv::Mat referenceMask;
    int threadCounter = 0;
    int knotCount = 0;
    int nearCount = 0;
    bool knotArmed = false;
    bool sutureDone = false;
    bool knotFlag = false;  // cleared by the recogniser once read
    float threadAngle = 0.0f;

private:
    void trackKnots();
    // The dark pixels of the grey frame with the pad and the area below it
    // blanked.
    cv::Mat darkAroundPad(const cv::Mat& grey) const;
    cv::Rect blankedPad(cv::Size image) const;
};

}  // namespace vc
