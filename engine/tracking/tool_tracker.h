#pragma once

#include "vision/frame_context.h"
#include "vision/geometry.h"
#include "vision/shaft_segment.h"

#include <opencv2/core.hpp>

#include <array>

namespace vc {

// Indices of the detector set's exercise-enable bytes, in their order.
enum ExerciseFlag {
    kFlagPegTransfer = 0,
    kFlagPegTransferSecond = 1,  // set with the peg transfer, not read here
    kFlagCircle = 2,
    kFlagEndoLoop = 3,
    kFlagIntracorporeal = 4,
    kFlagExtracorporeal = 5,
    kFlagTwoCircle = 6,
    kExerciseFlagCount = 7
};

using ExerciseFlags = std::array<bool, kExerciseFlagCount>;

// Instrument kinds of the ligating loop.
constexpr int kToolKindUnknown = -1;
constexpr int kToolKindDark = 2;        // scissors, graspers
constexpr int kToolKindKnotPusher = 3;  // the bright knot pusher

enum ToolSideIndex { kLeftSide = 0, kRightSide = 1 };

struct ShaftCandidates;

// Finds the two instruments in every analysed frame: the dark shaft entering
// from the entry edge or a side, its two long edges, the tip, a second point
// up the shaft and the shaft width at the tip (the millimetre scale). It keeps
// no images between frames; everything it finds and the little history it
// needs lives in the tool fields of the frame context.
//
// The detector set clears the found flags and the tip x values before each
// call; trackToolsSuture does that itself.
class ToolTracker {
public:
    // Initialises the context's tool fields.
    ToolTracker(FrameContext* context, int bottomEntry, const ExerciseFlags& exerciseFlags);

    // One frame of the dark-shaft search (every task but the sutures).
    void trackTools();
    // One frame of the suture tasks' search on the context's edge mask.
    void trackToolsSuture();

    // The suture search proper on a copy of the edge mask (instruments are
    // holes of 0 in it): writes the tool fields and the tip paths.
    void findSutureTools(cv::Mat& mask);

    // False when no shaft was found on that side this frame.
    bool leftToolShaft(ShaftSegment& shaft, std::array<LineEquation, 2>& edgeLines) const;
    bool rightToolShaft(ShaftSegment& shaft, std::array<LineEquation, 2>& edgeLines) const;

    // False when the side has no tip this frame, or no usable width (a width
    // of 0.5 px or less would turn every path into nonsense millimetres).
    bool leftToolTip(cv::Point& tip, cv::Point& upPoint, float& width) const;
    bool rightToolTip(cv::Point& tip, cv::Point& upPoint, float& width) const;

    // 1: the instruments enter from the bottom edge (the programs' flags give
    // 1); 0: from the top edge.
    int bottomEntry;
    FrameContext* context;  // not owned
    ExerciseFlags exerciseFlags;
    // The ligating-loop detector's thread-cut flag of the previous frame.
    bool threadCut = false;
    // Ligating loop: the kinds are being identified anew after a thread cut.
    bool kindResetArmed = false;

private:
    bool cuttingTask() const;
    bool loopTask() const;
    bool sutureTask() const;

    bool toolTip(int side, cv::Point& tip, cv::Point& upPoint, float& width) const;
    bool toolShaft(int side, ShaftSegment& shaft, std::array<LineEquation, 2>& edgeLines) const;

    void selectShafts(const cv::Mat& mask, const ShaftCandidates& candidates, int side);
    void locateTips(const cv::Mat& gray);
    void locateTip(const cv::Mat& gray, int side);
    void resetLoopKinds();
    void appendTipPaths();

    void setSutureLeftTool(cv::Point a, cv::Point b, float width);
};

}  // namespace vc
