// The peg-transfer detector: finds the peg board in every frame and locks its
// geometry after 20 detections, fits the axis of every peg, decides which
// pegs carry an object of either colour or stand bare, pulls the instrument
// tips back past an object in their jaws, and looks for an object that is not
// on a peg. The findings are public members: the Recognizer, the status
// drawing and the referee read them after processFrame.
#pragma once

#include "detectors/detect_task.h"
#include "detectors/peg/peg_axis_lines.h"
#include "detectors/peg/peg_board_model.h"

#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace vc {

class ToolPathHistory;

// {Hmin, Hmax, Smin, Smax, Vmin, Vmax}, OpenCV's 8-bit HSV (hue 0 to 180).
struct HsvRange {
    int hMin, hMax, sMin, sMax, vMin, vMax;
};

class DetectPegTransfer : public DetectTask {
public:
    // Detections after which the board's geometry stays fixed.
    static constexpr int kBoardLockFrames = 20;
    static constexpr int kObjectsPerColour = 3;

    explicit DetectPegTransfer(FrameContext* context);
    ~DetectPegTransfer() override;

    void processFrame() override;
    // The board is located in every frame instead.
    void calibrate() override {}

    // One localisation of the board; below the lock also the thresholds'
    // adaptation and the axis lines.
    void findBoard();
    // The three peg lists, the tip pull-back and the held-object search.
    void updatePegs();
    void findHeldObject(const cv::Mat& maskA, const cv::Mat& maskB);

    // Model peg i through the board's homography, rounded.
    cv::Point pegPosition(int i) const;
    bool boardLocked() const { return boardCount >= kBoardLockFrames; }
    bool boardCornersSet() const { return boardCorners[0].x != kUnsetRect; }

    int upperThreshold = 64;
    int lowerThreshold = 64;
    int localisationCalls = 0;
    int failedFrames = 0;
    bool matchFailed = false;
    cv::Rect searchArea{kUnsetRect, 0, 0, 0};
    bool boardFound = false;
    int boardCount = 0;
    std::array<cv::Point, 4> boardCorners;  // peg-top level
    cv::Matx33d homography = cv::Matx33d::zeros();
    // 0 when the board's corners give no tilt to take it from.
    int pegHeight = -1;
    cv::Rect boardRect{kUnsetRect, 0, 0, 0};

    PegLines pegLines;
    int pegLineCount = 0;
    PegPoints pegBases;
    PegLines lastGoodPegLines;
    std::array<cv::Point, 4> baseCorners;  // board-surface level

    HsvRange hsvRangeA{50, 85, 33, 160, 51, 255};
    HsvRange hsvRangeB{0, 48, 66, 255, 60, 255};
    ToolPathHistory* history = nullptr;  // not owned; not used by the detector

    // Pegs in peg order; free slots hold -1.
    std::array<int, kObjectsPerColour> pegsWithColourB;
    std::array<int, kObjectsPerColour> pegsWithColourA;
    std::array<int, kPegCount> pegsSeenEmpty;

    bool heldObjectFound = false;
    cv::Rect heldObjectRect{kUnsetIndex, 0, 0, 0};
    // Written by the referee: objects it has found lying lost.
    int fallCount = 0;
    std::vector<cv::Rect> fallRects;

private:
    void adaptThresholds();
    // The frame's dark pixels (255) that are not object-coloured; colour B
    // is cleared only with bothColours.
    void darkImage(bool bothColours, cv::Mat& dark);
    std::vector<cv::Point> pegBlobPoints(cv::Mat& blobs) const;
    // Whether the match of this pass gave a complete, stored detection.
    bool locateBoard(const std::vector<cv::Point>& points, const cv::Rect& bounds, int pass);
    void computeBoardGeometry();
    // Returns the number of pegs that got an axis line of their own.
    int fitPegLines(const PegPoints& tops, bool mirrored);
    void rememberPegLines(const PegLines& lines);
    void forgetStalePegLines(const PegPoints& tops);
    void setPegBases(const PegLines& lines, const PegPoints& tops);
    PegPoints pegTops() const;
    void pullTipsBack(const cv::Mat& maskA, const cv::Mat& maskB);

    cv::Mat darkMask;  // quarter size, rebuilt every frame
    // Buffers reused from frame to frame; their contents never outlive one.
    cv::Mat blobs_;
    cv::Mat darkColours_, darkHsv_;
    std::vector<cv::Point> darkPixels_;
};

}  // namespace vc
