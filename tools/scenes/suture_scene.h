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
// the strip the strip's colour continues. The reference pad, its left edge at
// an x of 1 modulo 4, gives the pad box (276, 140, 300, 196): the quarter-size
// search does not drift past the edge, so the edge fit finds its points.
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

// A tied knot on the strip: a dark disc of thread with two short tails (dark,
// as tied thread is; it is the darkest column and row of the work region).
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
// finds; tipWidth across at the tip. The search wants the shaft to rise by at
// least a tenth of its run: a shaft of 5 degrees or less is no instrument.
Instrument sutureInstrument(Side side, cv::Point2f tip, double angleDeg = 3.0,
                            double tipWidth = 14.0);

// A frame of the pad alone, with noise of sigma grey levels (0: none).
Scene padScene(const SuturePad& pad, PadStyle style = {}, double noise = 0.0);

// Both instruments in view, tips on the pad's lower margin, away from the slit.
void addInstrumentsAway(Scene& scene);

// The pictures both storyboards are made of.
struct PadPictures {
    PadPictures(const SuturePad& pad, const Knot& knot);
    cv::Mat bare;    // the pad alone
    cv::Mat hidden;  // strip and slit covered
    cv::Mat tools;   // both instruments away from the slit
    cv::Mat knot;    // the tied knot on the strip
};

// The storyboard of an intracorporeal suture run at 30 frames per second:
// the pad alone until it calibrates, then for each knot the instruments in
// view for a while and later, without them, a stitch (a thread across the
// slit moving between two rows) for 20 frames; after the last stitch the
// tied knot on the strip. While the strip is hidden the pad shows all red.
struct IntracorporealScript {
    int toolsAt[3] = {20, 120, 300};  // instruments in view for 20 frames from each
    int stitchAt[3] = {45, 225, 405};
    int stitches = 3;
    int knotFrom = 430;
    int stripHiddenFrom = -1;  // the pad shows all red in [from, until)
    int stripHiddenUntil = -1;
    int frames = 540;
};

class IntracorporealRun {
public:
    static constexpr int kToolFrames = 20;
    static constexpr int kStitchFrames = 20;

    explicit IntracorporealRun(const IntracorporealScript& script = {});

    cv::Mat frame(int index) const;
    bool toolsInView(int index) const;
    bool stitching(int index) const;
    // The last frame with the instruments in view.
    int lastToolFrame() const;

    const IntracorporealScript& script() const { return script_; }
    const SuturePad& pad() const { return pad_; }
    const Knot& knot() const { return knot_; }

private:
    IntracorporealScript script_;
    SuturePad pad_;
    Knot knot_;
    PadPictures pictures_;
    cv::Mat stitch_[2];
};

// The storyboard of an extracorporeal suture run at 30 frames per second:
// the pad alone until it calibrates, the instruments in view for a while,
// then the thread through the slit; for each knot the left instrument holds
// its tip at the slit centre for 10 frames; after the last the thread shows
// until threadUntil and then only the knot. While the strip is hidden the
// pad shows all red.
struct ExtracorporealScript {
    int toolsFrom = 20;
    int toolsUntil = 40;
    int threadFrom = 40;
    int knotAt[3] = {100, 430, 760};
    int knots = 3;
    int threadUntil = 840;
    int stripHiddenFrom = -1;
    int stripHiddenUntil = -1;
    int frames = 1080;
};

class ExtracorporealRun {
public:
    static constexpr int kKnotFrames = 10;

    explicit ExtracorporealRun(const ExtracorporealScript& script = {});

    cv::Mat frame(int index) const;
    bool toolsInView(int index) const;
    bool atSlit(int index) const;
    int lastToolFrame() const;

    const ExtracorporealScript& script() const { return script_; }
    const SuturePad& pad() const { return pad_; }
    const Knot& knot() const { return knot_; }
    // The thread line's ends: through the slit centre, leaning right, about
    // eight 20-row pieces. It ends above the pad's lower margin: thread left
    // lying below the blanked area would count as new dark pixels and hold
    // back the completion.
    static std::vector<cv::Point> threadLine() { return {{440, 229}, {335, 390}}; }
    // Where the left instrument holds its tip to push a knot down.
    static cv::Point2f knotPusherTip() { return {410.f, 262.f}; }

private:
    ExtracorporealScript script_;
    SuturePad pad_;
    Knot knot_;
    PadPictures pictures_;
    cv::Mat thread_, pushing_;
};

}  // namespace scenes
