#pragma once

// Storyboards of the peg-transfer exercise: a board with its objects, two
// instruments that come and go, objects lifted from a peg, carried in the
// jaws, handed from one instrument to the other, put on another peg, dropped
// and left lying. Built step by step; each step appends frames and notes the
// frame at which each event first shows (the truth).

#include "scenes/peg_board_scene.h"

#include <vector>

namespace scenes {

enum class PegEventKind { Lift, HandOver, PutDown, Drop, PickUp };

struct PegStoryEvent {
    PegEventKind kind;
    Side side;  // the hand that acts (a hand-over: the hand that receives)
    int peg;    // -1 where no peg takes part
    int frame;  // the first frame that shows it
};

// An instrument in one frame; absent when !present.
struct ToolPose {
    bool present = false;
    cv::Point2f tip;
};

struct PegStoryFrame {
    PegLoad load = startLoad(1);
    ToolPose left, right;
    // The object in the jaws of one instrument, if any.
    bool carrying = false;
    Side carrier = Side::Left;
    PegObject carried = PegObject::A;
    std::vector<LooseObject> lying;
};

class PegStoryboard {
public:
    // A carried object moves by about its own width from frame to frame (the
    // carrying tip swings by this much to either side), so that it shows in
    // the motion image whole.
    static constexpr float kCarrySwing = 26.f;

    explicit PegStoryboard(const PegBoardLayout& layout = {}, const PegLoad& load = startLoad(1));

    // n more frames of the state as it stands.
    PegStoryboard& wait(int n);
    // From the next frame on.
    PegStoryboard& show(Side side, cv::Point2f tip);
    PegStoryboard& hide(Side side);
    // The tip moves in a straight line and arrives in the n-th frame.
    PegStoryboard& move(Side side, cv::Point2f to, int n);
    // The object on `peg` is in the jaws of that instrument from the next
    // frame on.
    PegStoryboard& lift(Side side, int peg);
    // The carried object passes into the jaws of the other instrument.
    PegStoryboard& handOver();
    // The carried object sits on `peg` from the next frame on.
    PegStoryboard& putDown(int peg);
    // The carried object falls and lies at `where`.
    PegStoryboard& drop(cv::Point2f where);
    // The usual lift: the instrument goes to the peg's foot, waits there
    // for a second and a half, takes the object and carries it to its place
    // for holding (holdLeft or holdRight).
    PegStoryboard& takeFrom(Side side, int peg);
    // The object dropped last is in the jaws of that instrument again.
    PegStoryboard& pickUp(Side side);
    // A quick placing: the instrument reaches the peg with the object in its
    // jaws in one frame, leaves it there and is back in the next. Kept that
    // short, the instrument is gone from the peg before the object shows on
    // it, as it would be once the jaws stop hiding it.
    PegStoryboard& placeOn(int peg);
    // Where the tip of an instrument is when the object in its jaws sits on
    // the peg.
    cv::Point2f jawsOnPeg(Side side, int peg) const;
    // Objects moved by hand outside the exercise (a teleport).
    PegStoryboard& setLoad(const PegLoad& load);
    PegStoryboard& addLying(const LooseObject& object);
    PegStoryboard& clearLying();

    // Places the checked layout's instruments are tracked at, clear of the
    // pegs: parked beside the board, and below it with an object in the
    // jaws between the columns of side 1 and side 2.
    static cv::Point2f parkLeft() { return {100.f, 440.f}; }
    static cv::Point2f parkRight() { return {754.f, 440.f}; }
    static cv::Point2f holdLeft() { return {390.f, 420.f}; }
    static cv::Point2f holdRight() { return {446.f, 420.f}; }

    int frameCount() const { return static_cast<int>(frames_.size()); }
    const PegStoryFrame& state(int i) const { return frames_[static_cast<size_t>(i)]; }
    const std::vector<PegStoryEvent>& events() const { return events_; }
    const PegBoardLayout& layout() const { return layout_; }

    // The instrument as drawn in frame i (the carrying one swung), or null.
    bool toolInFrame(int i, Side side, Instrument& out) const;
    PegScene scene(int i) const;
    cv::Mat frame(int i) const { return scene(i).render(); }

private:
    ToolPose& pose(Side side) { return side == Side::Left ? current_.left : current_.right; }
    void note(PegEventKind kind, Side side, int peg);

    PegBoardLayout layout_;
    PegStoryFrame current_;
    std::vector<PegStoryFrame> frames_;
    std::vector<PegStoryEvent> events_;
};

// The opening of every run: 40 frames of the board alone (it locks at frame
// 19, the start side is known five frames later), then both instruments
// parked beside it, ready from frame 45.
PegStoryboard pegOpening(const PegLoad& load = startLoad(1));

// A whole run that succeeds: one real transfer (the left instrument lifts the
// object of peg 2, hands it to the right one, which puts it on peg 11), then,
// with the instruments out of view, the objects moved to side 2 and back for
// 30 frames each, and no instrument again until the idle test ends the run.
PegStoryboard pegTransferRun();

}  // namespace scenes
