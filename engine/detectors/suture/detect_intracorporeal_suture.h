// The intracorporeal suture (task type 5): the trainee passes the needle with
// its thread through both sides of the pad's slit and ties knots inside. A
// stitch is dark strokes crossing the slit in a region around it; a stitch
// seen in 5 of the last 20 frames, more than 5 s after the previous knot,
// counts as a knot, up to three. After the third the detector measures how
// much the scene still moves, and on request the knot's placement.
#pragma once

#include "detectors/suture/detect_corporeal_suture.h"
#include "detectors/suture/line_segment.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <deque>

namespace vc {

class DetectIntracorporealSuture : public DetectCorporealSuture {
public:
    static constexpr int kStitchFrames = 40;
    static constexpr int kRecentFrames = 20;
    static constexpr int kStitchesForKnot = 5;
    static constexpr float kKnotSpacing = 5.0f;
    static constexpr int kKnots = 3;
    static constexpr int kMotionValues = 80;

    explicit DetectIntracorporealSuture(FrameContext* context);
    ~DetectIntracorporealSuture() override;

    void processFrame() override;
    void calibrate() override;

    // The knot's placement in the work region, also kept in placementMm.
    float updatePlacement();
    // Whether every motion value since the third knot lies within 0.01 of
    // their mean (true while there is none).
    bool isMotionSteady() const;

    // The needle region around the slit, frame coordinates, and whether it
    // is large enough to search.
    cv::Rect needleRegion() const;
    bool needleRegionUsable(const cv::Rect& r) const;

    // Whether the prepared region image shows dark strokes crossing the slit
    // at this grey threshold; remembers the crossing.
    bool findStitch(const cv::Mat& image, int threshold, const cv::Rect& r);
    bool segmentCrossesSlit(const cv::Mat& mask, const LineSegment& s, const cv::Rect& box,
                            const cv::Rect& r);
    bool pairCrossesSlit(const cv::Mat& mask, const LineSegment& s1, const LineSegment& s2,
                         const cv::Rect& box, const cv::Rect& r);
    // The slit in region coordinates, widened by a tenth of the region width.
    cv::Rect slitBox(const cv::Rect& r) const;

    // The cancellation tests of a found stitch.
    bool crossingMatchesTool(const cv::Rect& r) const;
    bool crossingOffEdges(const cv::Rect& r) const;
    int toolsAgainstCrossing(const cv::Rect& r) const;
    bool isToolTipInSlit() const;

    std::array<uint8_t, kStitchFrames> stitchHistory{};  // newest first
    bool knotEvent = false;                              // only in the frame a knot was counted
    float motionRatio = 0.0f;
    std::deque<float> motionHistory;  // oldest first
    // The last accepted crossing, region coordinates. A zero segment until
    // the first, so that every test on it has a defined answer.
    LineSegment crossingSegment = makeSegment(0.f, 0.f, 0.f, 0.f);
    int knotCount = 0;
    float lastKnotTime = kUnsetTime;
    bool knotArmed = true;

private:
    void trackKnots();
    // The region's colour pixels sharpened, their grey with the red class
    // (5 or 4) lifted to white, opened once.
    cv::Mat prepareRegion(const cv::Rect& r, int redClass) const;
    bool searchStitch(const cv::Rect& r);
    bool stitchCancelled(const cv::Rect& r) const;
    void countKnots();
    void measureMotion();
    // The newest tip of a path with x >= 0, or false.
    static bool newestTip(const std::vector<cv::Point>& path, cv::Point& tip);
};

}  // namespace vc
