// The ligating-loop exercise: a red target whose lower part carries three
// narrow bars; the trainee lays a loop around the middle bar, tightens it
// with the knot pusher, cuts the thread with scissors and withdraws. The
// detector locates the target, keeps it and the search regions around it up
// to date, raises a loop flag per frame, decides when the thread has been cut
// and, once the instruments have stayed away long enough, measures where the
// loop was tied.
#pragma once

#include "detectors/detect_task.h"
#include "detectors/loop/loop_bars.h"
#include "detectors/loop/thread_cut.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <deque>

namespace vc {

class FrameContext;

// One frame of the calibration: the target's box and its waist mark.
struct LoopCalibrationRecord {
    cv::Rect targetBox;
    cv::Rect waistBand;       // (-1, -1, -1, -1) when no waist was found
    float waistRatio = -1.f;  // the waist's place along the middle bar, 0 at its top, 1 at its end
};

// The findings are public members: the recogniser reads them after each frame.
class DetectEndoLoop : public DetectTask {
public:
    static constexpr int kCalibrationFrames = 20;
    static constexpr int kMarkVotes = 80;
    // The loop is followed only once the run is this long (tip-path entries).
    static constexpr size_t kFollowFromEntries = 600;
    // Still frames without any instrument before the tie is measured.
    static constexpr size_t kStillFrames = 150;

    explicit DetectEndoLoop(FrameContext* context);
    ~DetectEndoLoop() override;

    void processFrame() override;
    void calibrate() override;

    // Loop flag codes of a frame.
    enum LoopFlag : int8_t {
        kFlagUnset = -1,
        kFlagIdle = 0,
        kFlagScissors = 1,        // scissors seen in the last 120 frames
        kFlagPusherNear = 2,      // the knot pusher at the target
        kFlagPusherFarMoved = 4,  // the target moved, the knot pusher far from it
        kFlagMoved = 8            // the target moved
    };

    // The target's red mask of this frame; its pixels are the frame
    // context's work mask, into which the detector set then adds the grey
    // frame.
    cv::Mat targetMask;
    cv::Mat currentMask;   // the target mask of this calibrated frame
    cv::Mat previousMask;  // that of the previous frame
    cv::Mat initialMask;   // that of the first calibrated frame
    int32_t calibrationCount = 0;
    std::array<LoopCalibrationRecord, kCalibrationFrames> calibrationRecords{};
    bool loopPlaced = false;     // final: the tying position has been measured
    float placement = kUnsetMm;  // millimetres; -1.0 until measured
    bool threadCut = false;
    bool afterCut = false;  // scissors seen after the cut
    cv::Rect targetBox{kUnsetIndex, 0, 0, 0};
    int8_t loopFlag = kFlagUnset;
    std::array<cv::Rect, kLoopRegionCount> searchRegions{};
    std::deque<bool> markVotes;  // whether the mark bar changed, oldest first
    cv::Rect markBar = unsetLoopRect();
    LoopLegs legs{unsetLoopRect(), unsetLoopRect(), unsetLoopRect()};

    // The box of the target blob in the current target mask (0, 0, 0, 0 when
    // there is none); once the target is known, what lies above it is left out.
    cv::Rect findTargetBox() const;
    // Where the red middle bar is narrowest: the waist band and ratio of a
    // target box; false without a waist.
    bool measureWaistMark(const cv::Rect& box, cv::Rect& waistBand, float& waistRatio) const;
    // The middle one of the three bars under the box, in the frame; x = -1
    // unless exactly three are found.
    cv::Rect findMarkBar(const cv::Rect& box) const;
    // The box's height down to where the dark target ends below its middle;
    // `dark` holds the grey frame's dark pixels (grey <= 130) set.
    int targetBottomOffset(const cv::Mat& dark, const cv::Rect& r) const;
    // The four regions around a target box in a frame of W x H.
    static std::array<cv::Rect, kLoopRegionCount> searchRegionsFor(const cv::Rect& r, int W, int H);
    // The code of the loop flag for the current frame.
    int8_t loopFlagCode() const;

private:
    void shareWorkMask();
    void updateMasks();
    bool recordsSteady() const;
    void finishCalibration();
    void trimTargetBox();
    void trackLoop();
    bool scissorsSeen(size_t frames) const;
    bool knotPusherInside(const cv::Rect& r, size_t frames) const;
    void voteMark();
    bool markChanged(float limit) const;
    bool targetChanged(float limit) const;
    cv::Rect followTarget(const cv::Mat& dark);
    void testThreadCut(const cv::Mat& dark);
    void afterThreadCut();
    bool stillWithoutTools() const;
    void measurePlacement();
    cv::Mat darkPixels() const;
    int frameWidth() const;
    int frameHeight() const;
};

}  // namespace vc
