#pragma once

// Synthetic frames of the ligating-loop exercise: the red target with its
// body and three narrow bars, the middle bar narrowed at its waist mark; the
// loop tied around the middle bar at a chosen height, its thread running up
// before the cut and a short tail left beside the target after it; the knot
// pusher and the scissors coming in from the bottom.

#include "scenes/instrument.h"
#include "scenes/scene.h"

#include <array>

namespace scenes {

struct LoopColours {
    // Darker than the other exercises' field: the knot pusher's outline
    // search needs a pusher within about 40 grey levels of its background.
    static cv::Scalar background() { return cv::Scalar(150, 150, 150); }
    static cv::Scalar target() { return cv::Scalar(40, 40, 220); }
    static cv::Scalar ink() { return cv::Scalar(30, 30, 30); }
    static cv::Scalar thread() { return cv::Scalar(40, 90, 20); }
    // Bright enough to be told from the scissors, dark enough for a tip.
    static cv::Scalar knotPusher() { return cv::Scalar(110, 110, 110); }
    static cv::Scalar scissors() { return cv::Scalar(40, 40, 40); }
};

// The target as drawn. Rows and columns are inclusive pixel ranges.
struct LoopTarget {
    cv::Rect body{307, 110, 240, 113};  // x 307-546, rows 110-222
    int barBottom = 359;                // the bars run from under the body to here
    int barWidth = 30;
    std::array<int, 3> barX{317, 412, 507};  // left columns
    int waistTop = 293;                      // the middle bar's waist mark: rows
    int waistBottom = 295;
    int waistInset = 6;  // narrowed by this much on each side
    // The middle bar drawn this far to the right of its place (the tied loop
    // pulls it aside).
    int middleShift = 0;

    int top() const { return body.y; }
    int height() const { return barBottom - body.y + 1; }
    // The target's height stands for 86 mm.
    double mmPerPixel() const { return 86.0 / height(); }
    double waistCentre() const { return 0.5 * (waistTop + waistBottom); }
    int barTop() const { return body.y + body.height; }
    // The middle bar's columns as drawn (shift included).
    int middleLeft() const { return barX[1] + middleShift; }
    int middleRight() const { return middleLeft() + barWidth - 1; }
    cv::Rect box() const { return cv::Rect(body.x, body.y, body.width, height()); }
};

void drawLoopTarget(cv::Mat& frame, const LoopTarget& t);

// The tightened loop: a band of thread `thickness` rows high across the
// middle bar, centred on `centreRow`, which squeezes the soft bar: 5 px on
// each side under the thread, 1 px less with every row further away.
void drawLoopBand(cv::Mat& frame, const LoopTarget& t, double centreRow, int thickness = 2);

// A loop that shows no end: a band of thread `thickness` rows high over the
// middle bar's whole width, centred on `centreRow`, squeezing nothing. Along
// the bar it is as dark as the red around it.
void drawFlatLoopBand(cv::Mat& frame, const LoopTarget& t, double centreRow, int thickness = 4);

// The loop's thread before the cut: from the loop straight up to the top of
// the frame.
void drawUncutThread(cv::Mat& frame, const LoopTarget& t, double loopRow);

// A piece of thread 3 px thick.
void drawThreadPiece(cv::Mat& frame, cv::Point from, cv::Point to, int thickness = 3);

// The storyboard of one run at 30 frames per second. Intervals are
// [from, until).
struct LoopScript {
    int pusherFrom = 20;  // the knot pusher works, moving, below the target
    int pusherUntil = 690;
    int tiedFrom = 690;  // the loop is tied: band, shifted bar, thread up
    int scissorsFrom = 800;
    int scissorsUntil = 831;
    int cutFrom = 831;  // the thread is cut: its tail lies beside the target
    int scissorsAgainFrom = 870;
    int scissorsAgainUntil = 881;
    // The loop's height above the waist's centre (negative: below it).
    double loopAboveWaistMm = 0.0;
    // The loop drawn flat (drawFlatLoopBand), covering the waist mark.
    bool flatLoop = false;
};

class LoopScene {
public:
    explicit LoopScene(const LoopScript& script);

    Scene scene(int index) const;
    cv::Mat frame(int index) const { return scene(index).render(); }

    const LoopScript& script() const { return script_; }
    LoopTarget target(int index) const;
    // The loop band's centre row.
    double loopRow() const;
    bool tied(int index) const { return index >= script_.tiedFrom; }
    bool cut(int index) const { return script_.cutFrom >= 0 && index >= script_.cutFrom; }
    bool pusherInView(int index) const;
    bool scissorsInView(int index) const;
    Instrument knotPusher(int index) const;
    const Instrument& scissors() const { return scissors_; }
    // The tail of the cut thread, in the left search region, slanted towards
    // the target's middle.
    static cv::Point tailFrom() { return cv::Point(262, 234); }
    static cv::Point tailTo() { return cv::Point(300, 242); }

    // How far the tightened loop pulls the middle bar aside.
    static constexpr int kTiedShift = 16;

private:
    LoopScript script_;
    Instrument scissors_;
};

}  // namespace scenes
