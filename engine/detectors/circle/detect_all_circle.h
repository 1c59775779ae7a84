// Shared machinery of the two cutting detectors: calibration flow, the images
// of new dark lines since calibration, the cutting-activity counter, the
// search for the cut-out piece and the vote that the marked circle has left
// its place (the napkin came loose).
#pragma once

#include "detectors/detect_task.h"
#include "vision/run_length_filters.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace vc {

class FrameContext;
class ToolTracker;
class ToolPathHistory;
class BinaryTemplateMatch;

// 2-degree sectors around a centre, 1 where a set pixel lies in that direction.
using SectorArray = std::array<int32_t, 180>;

struct CutMeasurement {
    float precision = 0.0f;
    SectorArray pieceSectors{};
    SectorArray holeSectors{};
};

// Marks the sector of every 255 pixel inside the w x h box around (cx, cy),
// the box clipped to the image. The caller clears the array.
void sectorCoverage(const cv::Mat& binary, int cx, int cy, int w, int h, SectorArray& sectors);

// Share of covered sectors of both arrays, short gaps (< 15 sectors) before a
// covered sector counted as covered; 0..1.
float cutScoreHalfBridged(const SectorArray& a, const SectorArray& b);

// The findings are public members: the recogniser and the status drawing read
// them as processFrame left them.
class DetectAllCircle : public DetectTask {
public:
    static constexpr int kCalibrationFrames = 20;
    static constexpr int kCutActivityDone = 28;
    static constexpr int kVoteFrames = 40;
    static constexpr int kGoneVotesForLoose = 28;
    static constexpr int kPieceHistory = 20;

    explicit DetectAllCircle(FrameContext* context);
    ~DetectAllCircle() override;

    void processFrame() override;
    void calibrate() override;

    // The circle whose place is watched and around which the cut is measured.
    virtual cv::Rect targetRect() const;
    // One frame of the circle search during calibration.
    virtual void calibrateStep();
    virtual CutMeasurement measureCut(const cv::Mat& grey, const cv::Rect& target,
                                      cv::Point pieceCentre) const = 0;

    // Band below a circle where the instruments are expected at the start.
    static cv::Rect startZone(const cv::Rect& r);
    static bool startZoneFits(const cv::Rect& r, int frameHeight);
    // Disc-like contour of plausible size near the middle of the frame.
    static bool isRoundContour(const std::vector<cv::Point>& contour, int frameWidth,
                               cv::Rect* box);

    // Written by the recogniser after each frame: the previous frame's time
    // while processFrame runs.
    float frameTime = 0.0f;
    // Horizontal margin of the circle in the activity test; the detector set
    // replaces it right after construction.
    float marginFactor = 0.35f;
    int32_t calibrationCount = 0;
    std::array<cv::Rect, kCalibrationFrames> calibrationRects{};  // oldest first
    int32_t cutDone = 0;
    std::array<cv::Point, kPieceHistory> pieceHistory;  // newest first, (-1, -1) not found
    // 0 before the cut, -100 from the cut on while instruments are about,
    // -1 in a search frame without a steady piece, else the measured 0..1.
    float precision = 0.0f;
    int32_t cutActivity = 0;
    ToolTracker* toolTracker = nullptr;  // not owned
    ToolPathHistory* history = nullptr;  // not owned
    cv::Mat calibrationEdges;            // edges of the whole frame at calibration
    bool napkinLoose = false;            // final: the cut is no longer followed
    cv::Mat differenceImage;             // thin dark lines new since calibration
    cv::Mat remainingLines;              // thin dark lines minus the edges around the target
    cv::Mat referenceImage;              // calibration edges with the target blacked out
    std::deque<uint8_t> goneVotes;       // last 40 frames, oldest first

protected:
    // Thresholded contours of the grey frame, list order, border cleared as
    // the contour finder of the original scanner did.
    std::vector<std::vector<cv::Point>> findDarkContours(int threshold, int dilations,
                                                         int erosions) const;
    // Edge image of the whole grey frame, kept as the picture at calibration.
    void buildCalibrationEdges(int dilations);
    // Neighbouring detections agree within 2% of the frame width.
    bool detectionsSteady(const std::array<cv::Rect, kCalibrationFrames>& rects) const;
    int frameWidth() const;
    int frameHeight() const;

private:
    void buildReferenceImage();
    void updateLineImages();
    bool isCircleGone(const cv::Mat& lines) const;
    void trackCut();
    void updateCutActivity(const cv::Rect& t);
    bool toolsSeenRecently() const;
    void searchPiece(const cv::Rect& t);
    // Returns 0 when the piece was found, -1 when not.
    int locatePiece(const cv::Rect& r, const cv::Rect& t, int bottomLimit, int leftLimit,
                    int rightLimit, cv::Point* centre, CutMeasurement* measurement);
    bool matchRingTemplate(cv::Mat& binary, const cv::Rect& t, cv::Point* centre);

    std::unique_ptr<BinaryTemplateMatch> ringMatch_;
    // Images of the per-frame work, kept from frame to frame instead of made anew.
    cv::Mat darkMask_, thinLines_, pieceMask_;
    ThinLinesScratch thinScratch_;
};

}  // namespace vc
