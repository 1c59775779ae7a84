#pragma once

#include "vision/geometry.h"
#include "vision/shaft_segment.h"

#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace vc {

// The per-frame blackboard of one run: the analysed frame in the forms the
// tracker and the detectors need, the motion measured between frames, the
// colour and edge masks, and the instrument state the tracker writes and
// everyone else reads. Owned by the detector set; everyone else holds a
// pointer. Masks are 8-bit single-channel, 0 and 255, of the frame's size
// unless stated.
class FrameContext {
public:
    FrameContext() = default;

    // Once per frame, before the tracker: the images, the motion step against
    // the previous frame (from the ninth frame of the run on), the motion bit.
    void update(const cv::Mat& colourFrame);

    // The masks of the suture tasks, rebuilt only when asked for.
    void updateRedMask();
    void updateMaskEdges();
    void updateRedMaskEdges();
    cv::Mat updateInverseMask();

    // Whether the scene is calm enough for a knot to count. The share of
    // moving frames among the last six is compared with 1.0, which every
    // share meets: the check never holds a knot back.
    bool isMotionLow() const;

    // Statistics of the last 10 tip-path entries of one side.
    void meanRecentLeftTip(cv::Point& mean) const;
    void meanRecentRightTip(cv::Point& mean) const;
    void recentLeftTipDistances(std::vector<float>& distances) const;
    void recentRightTipDistances(std::vector<float>& distances) const;
    float leftTipJitter() const;
    float rightTipJitter() const;

    // The 255 pixels of motionMask inside a rectangle given in analysed-frame
    // pixels (scaled to quarter size and clipped); 0 until eight frames are in.
    int countBrightPixels(int x, int y, int width, int height) const;

    // Whether eight frames have been seen, so a frame is compared with its
    // predecessor.
    bool motionHistoryReady() const { return framesSeen >= kMotionHistoryFrames; }

    cv::Mat frame;
    cv::Mat gray;
    cv::Mat workMask;
    cv::Mat quarterColour;
    cv::Mat quarterGray;
    cv::Mat motionDiff;
    cv::Mat motionMask;
    // The previous frame's quarter-size grey image: the motion step compares
    // against it once motionHistoryReady().
    cv::Mat previousQuarterGray;
    cv::Mat background;
    std::vector<float> motionRatios;

    // Instrument state: written by the tool tracker, cleared in part every
    // frame by the detector set. Rows in image coordinates except the shafts,
    // which count rows from the entry edge.
    int toolFrameCount = 0;
    bool leftToolFound = false;
    bool rightToolFound = false;
    int leftToolKind = -1;
    int rightToolKind = -1;
    float leftTipWidth = -10.f;
    float rightTipWidth = -10.f;
    std::vector<int> leftKindSamples;
    std::vector<int> rightKindSamples;
    unsigned char leftTipSeen = 0;
    unsigned char rightTipSeen = 0;
    ShaftSegment leftShaft;
    ShaftSegment rightShaft;
    cv::Point leftTip{-1, -1};
    cv::Point rightTip{-1, -1};
    cv::Point leftUpPoint{-1, -1};
    cv::Point rightUpPoint{-1, -1};
    std::array<LineEquation, 2> leftEdgeLines{};
    std::array<LineEquation, 2> rightEdgeLines{};
    float leftShaftBrightness = 0.f;
    float rightShaftBrightness = 0.f;
    int leftBrightnessCount = 0;
    int rightBrightnessCount = 0;
    int toolMode = 0;
    unsigned char toolSeen = 0;
    std::vector<cv::Point> leftTipPath;
    std::vector<cv::Point> rightTipPath;

    std::vector<bool> motionBits;
    cv::Mat redGrayMask;
    cv::Mat edgeMask;
    cv::Mat edgeMaskCopy;
    cv::Mat redMask;
    cv::Mat inverseMask;
    cv::Mat calibrationEdgeMask;

private:
    // The motion step of the older eight-slot image ring first ran once its
    // oldest slot was filled, on the ninth frame.
    static constexpr int kMotionHistoryFrames = 8;

    // Returns the number of pixels that changed by more than 25 grey levels.
    int motionStep();
    void edgesOfRedGray(cv::Mat& out) const;

    int framesSeen = 0;
};

}  // namespace vc
