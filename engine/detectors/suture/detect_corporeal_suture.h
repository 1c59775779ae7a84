// Base of the two suture detectors. Both exercises are done on one pad: a red
// area crossed by a wide white strip and cut by a narrow, tall slit. The base
// locates the pad, the strip and the slit at calibration, keeps them aligned
// when the pad moves, tells each frame whether the strip is still seen, and
// measures a knot's placement in millimetres against the target line across
// the slit.
#pragma once

#include "detectors/detect_task.h"
#include "detectors/suture/pad_layout.h"
#include "vision/geometry.h"

#include <opencv2/core.hpp>

#include <array>

namespace vc {

class ToolPathHistory;

// The pad's bounding box on a quarter-size copy of a binary mask, in the
// mask's pixels (multiples of 4); each axis stays -1 when no row (column)
// holds more red than 4% of the quarter width.
cv::Rect findPadBox(const cv::Mat& mask);

class DetectCorporealSuture : public DetectTask {
public:
    static constexpr int kPadBoxes = 20;
    // The first pad box's height stands for this many millimetres.
    static constexpr float kPadHeightMm = 64.0f;

    ~DetectCorporealSuture() override;

    // The pad box that calibration started from; the needle region, the work
    // region and the placement scale follow it.
    cv::Rect newestPadBox() const;

    // Keeps the pad boxes, the strip and the target line on a pad that has
    // moved; runs on every 10th call.
    void trackPadShift();
    // The work region inside the strip around the slit, from the newest pad box.
    void updateWorkRoi();
    // The overlap of an image of `size` with itself shifted by the pad's
    // move since calibration: `source` in the calibration image, `destination`
    // in the current one, and the pad rectangle covering both places.
    void computeShiftedOverlap(cv::Size size, cv::Rect& source, cv::Rect& destination,
                               cv::Rect& currentPad) const;
    // False when neither the strip's edges above nor below the slit show the
    // slit's gap in the red mask.
    bool isStripVisible() const;
    // The darkest column and row of the grey region, and their distance from
    // the target line's midpoint in millimetres, the reference's height
    // standing for 64 mm. A region outside the image measures nothing: the
    // result is (-1, -1) and `mm` is left alone.
    cv::Point measurePlacement(float& mm, const cv::Mat& grey, const cv::Rect& region,
                               const cv::Rect& reference) const;

    // Written by the recogniser after each frame: the previous frame's time
    // while processFrame runs.
    float frameTime = 0.0f;
    std::array<cv::Point, 2> targetLine{};
    float placementMm = kUnsetMm;
    cv::Rect workRoi;
    int padBoxCount = 0;
    std::array<cv::Rect, kPadBoxes> padBoxes{};  // oldest first; [0] is the reference
    cv::Rect stripRect;                          // frame coordinates
    cv::Rect slitRect;                           // relative to padBoxes[0]
    LineEquation slitLine{kNoSlitLine, 0.f, 0.f};
    int slitColumn = 0;  // relative to padBoxes[0]
    cv::Mat ownRedMask;  // the extracorporeal detector's own red mask
    cv::Rect referencePadBox{0, 0, 0, 0};
    int frameCounter = 0;
    bool stripVisible = true;
    // The run's history, lent by the detector set; the strip check asks it
    // when an instrument was last seen.
    ToolPathHistory* toolPath = nullptr;

protected:
    explicit DetectCorporealSuture(FrameContext* context);

    // One frame of the pad calibration: appends this frame's pad box and,
    // with 20 neighbours that agree, locates strip and slit on `slitMask`.
    // True when the calibration is accepted; completeCalibration() then
    // finishes it. A disagreement or a slit of the wrong shape empties the list.
    bool padCalibrationStep(const cv::Mat& slitMask);
    // The background and the calibration edges of this frame; the motion
    // measured so far is dropped.
    void completeCalibration();
    // The strip check of the per-frame steps: while instruments were seen
    // within the last second they may cover the pad, and the strip counts as seen.
    void checkStrip();
    void locatePadAndSlit(cv::Rect& slit, int& column, LineEquation& line, const cv::Mat& mask,
                          const cv::Rect& padBox);
    int frameWidth() const;
    int frameHeight() const;
};

}  // namespace vc
