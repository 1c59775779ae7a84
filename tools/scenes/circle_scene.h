#pragma once

// Synthetic frames of the two cutting exercises: a napkin with one or two
// marked circles, the fresh cut edges near the scissors, the hole left behind
// and the cut-out piece laid aside, with the left instrument in view while
// the trainee cuts.

#include "scenes/instrument.h"
#include "scenes/scene.h"

namespace scenes {

struct CircleColours {
    static cv::Scalar napkin() { return cv::Scalar(200, 200, 200); }
    static cv::Scalar ink() { return cv::Scalar(30, 30, 30); }
    // What shows through the hole: lighter than the ink, darker than the napkin.
    static cv::Scalar hole() { return cv::Scalar(170, 170, 170); }
};

// Marked circle, 3 px of ink: thin enough to survive the detector's line filter.
void drawMarkedCircle(cv::Mat& frame, cv::Point centre, int radius, int thickness = 3);

// Six short strokes at 45 degrees rising to the upper right, 2 px thick, in a
// staggered block whose lowest stroke starts at `origin`: the new cut edges
// beside the scissors.
void drawCuttingStrokes(cv::Mat& frame, cv::Point origin);

// The mark as an arc covering `markShare` of the circle (1.0: whole), the
// missing stretch centred on the lower left, away from both ends of the
// detector's sector count, which starts at "right" and turns clockwise.
void drawMarkArc(cv::Mat& frame, cv::Point centre, int radius, double markShare, int thickness);

// The place the circle was cut from, with the part of the mark that stayed on
// the napkin's edge.
void drawHole(cv::Mat& frame, cv::Point centre, int radius, double markShare);

// The cut-out piece lying flat: its rim carries the rest of the mark.
void drawCutPiece(cv::Mat& frame, cv::Point centre, int radius, double markShare);

class MarkedCircleLayer : public Layer {
public:
    MarkedCircleLayer(cv::Point centre, int radius) : centre_(centre), radius_(radius) {}
    void draw(cv::Mat& frame) const override { drawMarkedCircle(frame, centre_, radius_); }

private:
    cv::Point centre_;
    int radius_;
};

class CuttingStrokesLayer : public Layer {
public:
    explicit CuttingStrokesLayer(cv::Point origin) : origin_(origin) {}
    void draw(cv::Mat& frame) const override { drawCuttingStrokes(frame, origin_); }

private:
    cv::Point origin_;
};

// The hole and the piece of one cut circle.
class CutOutLayer : public Layer {
public:
    CutOutLayer(cv::Point hole, cv::Point piece, int radius, double markShare)
        : hole_(hole), piece_(piece), radius_(radius), markShare_(markShare) {}
    void draw(cv::Mat& frame) const override;

private:
    cv::Point hole_;
    cv::Point piece_;
    int radius_;
    double markShare_;
};

// The storyboard of one cutting run at 30 frames per second.
struct CircleCutScript {
    int task = 2;            // 2: one marked circle, 6: two
    int toolsFrom = 30;      // first frame with the left instrument in view
    int toolsUntil = 900;    // first frame without it
    int cutFrom = 850;       // cut edges beside the tip in [cutFrom, cutUntil];
    int cutUntil = 880;      // cutFrom -1: the circle is never cut
    double markShare = 1.0;  // share of the mark on the hole's edge and on the piece
    int looseFrom = -1;      // from this frame the napkin has slid out of place
};

class CircleCutScene {
public:
    explicit CircleCutScene(const CircleCutScript& script);

    Scene scene(int index) const;
    cv::Mat frame(int index) const { return scene(index).render(); }

    const CircleCutScript& script() const { return script_; }
    // The circle that is cut out (task 6: the upper one) and its piece.
    cv::Point cutCentre() const { return cutCentre_; }
    int radius() const { return radius_; }
    cv::Point pieceCentre() const { return pieceCentre_; }
    const Instrument& instrument() const { return instrument_; }
    bool toolsInView(int index) const;
    bool cutting(int index) const;
    bool isCut(int index) const;

    // The napkin slides this far to the right when it comes loose, which
    // takes the mark out of the place the detector watches.
    static constexpr int kLooseShift = 250;

private:
    CircleCutScript script_;
    cv::Point cutCentre_;
    cv::Point otherCentre_;  // task 6: the circle left in place
    int radius_;
    cv::Point pieceCentre_;
    Instrument instrument_;
};

}  // namespace scenes
