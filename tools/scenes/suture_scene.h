#pragma once

// Synthetic frames of the two suture exercises: the red pad with its white
// strip and the slit through both, thread lines, a knot on the strip and the
// instruments, with the truth each was drawn from.

#include "scenes/instrument.h"
#include "scenes/scene.h"

#include <vector>

namespace scenes {

struct SutureColours {
    static cv::Scalar background() { return cv::Scalar(200, 200, 200); }
    static cv::Scalar pad() { return cv::Scalar(40, 40, 200); }  // red classes 4 and 5
    static cv::Scalar strip() { return cv::Scalar(230, 230, 230); }
    // Lighter than any stroke threshold, so that the slit makes no strokes.
    static cv::Scalar slit() { return cv::Scalar(180, 180, 180); }
    // Dark (grey about 63) and the only colour of the inverse thread mask.
    static cv::Scalar thread() { return cv::Scalar(40, 90, 20); }
    static cv::Scalar ink() { return cv::Scalar(30, 30, 30); }
};

// The pad's geometry in frame pixels. The slit runs through the strip; inside
// the strip the strip's colour continues.
struct SuturePad {
    cv::Rect pad{277, 140, 300, 200};
    cv::Rect strip{306, 220, 240, 64};
    cv::Rect slit{414, 190, 24, 120};

    // The reference pad scaled by `scale` about its top-left corner and moved
    // by `offset`.
    static SuturePad reference(double scale = 1.0, cv::Point offset = {0, 0});

    // The slit's centre, where the extracorporeal thread line must pass.
    cv::Point slitCentre() const;
    // The target line runs across the slit on its last row above the strip.
    int targetRow() const { return strip.y - 1; }
    cv::Point targetMidpoint() const;
    // The height a pad box of this pad has: the quarter-size search loses a
    // few rows at the ends.
    int padBoxHeight() const { return pad.height - 4; }
    // Where the knot is looked for: inside the strip around the slit.
    cv::Rect workRegion() const;
    // A point's distance from the target line's midpoint in millimetres.
    double placementMm(cv::Point2f p) const;
};

struct PadStyle {
    bool hidden = false;    // strip and slit covered: the pad shows all red
    double gradient = 0.0;  // grey levels added from the left edge to the right
};

class SuturePadLayer : public Layer {
public:
    SuturePadLayer(const SuturePad& pad, PadStyle style = {}) : pad_(pad), style_(style) {}
    const SuturePad& pad() const { return pad_; }
    void draw(cv::Mat& frame) const override;

private:
    SuturePad pad_;
    PadStyle style_;
};

// A thread (or needle) as a polyline of the given thickness.
class ThreadLayer : public Layer {
public:
    ThreadLayer(std::vector<cv::Point> points, int thickness,
                cv::Scalar colour = SutureColours::thread())
        : points_(std::move(points)), thickness_(thickness), colour_(colour) {}
    void draw(cv::Mat& frame) const override;

private:
    std::vector<cv::Point> points_;
    int thickness_;
    cv::Scalar colour_;
};

// A tied knot on the strip: a dark disc with two short thread tails.
struct Knot {
    cv::Point centre{426, 250};
    int radius = 5;
};

class KnotLayer : public Layer {
public:
    explicit KnotLayer(const Knot& knot) : knot_(knot) {}
    const Knot& knot() const { return knot_; }
    void draw(cv::Mat& frame) const override;

private:
    Knot knot_;
};

// A horizontal brightness ramp over everything drawn before it.
void addGradient(cv::Mat& frame, double levels);

// An instrument of the suture tasks: a dark shaft from the left (right)
// border to its tip, a long thin hole of the edge mask the suture search
// finds; tipWidth across at the tip.
Instrument sutureInstrument(Side side, cv::Point2f tip, double angleDeg = 3.0,
                            double tipWidth = 14.0);

// A frame of the pad alone, with noise of sigma grey levels (0: none).
Scene padScene(const SuturePad& pad, PadStyle style = {}, double noise = 0.0);

}  // namespace scenes
