/*
 * Records a run as a list of full state snapshots: steps change the current state, and only wait
 * and move append copies of it as frames. An event takes the number of the next frame to be
 * appended, so a state change and its event must come before the frames that show them. Drawing
 * happens on demand: scene(i) turns snapshot i into a PegScene and takes its instruments from
 * toolInFrame, so that a held object follows the swung tip.
 */
#include "scenes/peg_storyboard.h"

namespace scenes {

PegStoryboard::PegStoryboard(const PegBoardLayout& layout, const PegLoad& load) : layout_(layout) {
    current_.load = load;
}

PegStoryboard& PegStoryboard::wait(int n) {
    for (int i = 0; i < n; ++i)
        frames_.push_back(current_);
    return *this;
}

PegStoryboard& PegStoryboard::show(Side side, cv::Point2f tip) {
    pose(side) = {true, tip};
    return *this;
}

PegStoryboard& PegStoryboard::hide(Side side) {
    pose(side).present = false;
    return *this;
}

PegStoryboard& PegStoryboard::move(Side side, cv::Point2f to, int n) {
    const cv::Point2f from = pose(side).tip;
    pose(side).present = true;
    for (int i = 1; i <= n; ++i) {
        // Steps are measured from the saved start, not from the last tip: 100 to 160 in 3 frames
        // gives 120, 140, 160. With n at 0 the instrument becomes visible but keeps its tip and
        // adds no frame.
        pose(side).tip = from + (to - from) * (static_cast<float>(i) / static_cast<float>(n));
        frames_.push_back(current_);
    }
    return *this;
}

void PegStoryboard::note(PegEventKind kind, Side side, int peg) {
    events_.push_back({kind, side, peg, frameCount()});
}

PegStoryboard& PegStoryboard::lift(Side side, int peg) {
    // The colour has to be read before the next line clears the peg.
    current_.carried = current_.load[static_cast<size_t>(peg)];
    current_.load[static_cast<size_t>(peg)] = PegObject::None;
    current_.carrying = true;
    current_.carrier = side;
    note(PegEventKind::Lift, side, peg);
    return *this;
}

PegStoryboard& PegStoryboard::handOver() {
    // The flip comes first, so that the event names the receiving hand.
    current_.carrier = current_.carrier == Side::Left ? Side::Right : Side::Left;
    note(PegEventKind::HandOver, current_.carrier, -1);
    return *this;
}

PegStoryboard& PegStoryboard::putDown(int peg) {
    current_.load[static_cast<size_t>(peg)] = current_.carried;
    current_.carrying = false;
    note(PegEventKind::PutDown, current_.carrier, peg);
    return *this;
}

PegStoryboard& PegStoryboard::drop(cv::Point2f where) {
    LooseObject o;
    o.centre = where;
    o.colour = current_.carried;
    current_.lying.push_back(o);
    current_.carrying = false;
    note(PegEventKind::Drop, current_.carrier, -1);
    return *this;
}

PegStoryboard& PegStoryboard::takeFrom(Side side, int peg) {
    move(side, PegBoard(layout_).pegBase(peg), 15);
    wait(45);
    lift(side, peg);
    return move(side, side == Side::Left ? holdLeft() : holdRight(), 10);
}

PegStoryboard& PegStoryboard::pickUp(Side side) {
    // With nothing lying, the colour carried last is used again.
    if (!current_.lying.empty()) {
        current_.carried = current_.lying.back().colour;
        current_.lying.pop_back();
    }
    current_.carrying = true;
    current_.carrier = side;
    note(PegEventKind::PickUp, side, -1);
    return *this;
}

cv::Point2f PegStoryboard::jawsOnPeg(Side side, int peg) const {
    const PegBoard board(layout_);
    const auto c = board.objectCorners(peg);
    const cv::Point2f centre = (c[0] + c[2]) * 0.5f;
    // The object sits this far beyond the tip along the shaft.
    const Instrument probe =
        side == Side::Left ? pegLeftInstrument(centre) : pegRightInstrument(centre);
    // The probe has its tip at the wanted centre and shows how far the object sits from a tip;
    // stepping back by that offset brings the object onto the centre. This needs the shaft to
    // point the same way at both tips.
    return centre - (objectInJaws(probe, PegObject::A).centre - centre);
}

PegStoryboard& PegStoryboard::placeOn(int peg) {
    const Side side = current_.carrier;
    const cv::Point2f back = pose(side).tip;
    // `back` is saved above because this move overwrites the tip. The object is still held in the
    // frame that arrives and sits on the peg from the return frame on.
    move(side, jawsOnPeg(side, peg), 1);
    putDown(peg);
    return move(side, back, 1);
}

PegStoryboard& PegStoryboard::setLoad(const PegLoad& load) {
    current_.load = load;
    return *this;
}

PegStoryboard& PegStoryboard::addLying(const LooseObject& object) {
    current_.lying.push_back(object);
    return *this;
}

PegStoryboard& PegStoryboard::clearLying() {
    current_.lying.clear();
    return *this;
}

bool PegStoryboard::toolInFrame(int i, Side side, Instrument& out) const {
    const PegStoryFrame& f = state(i);
    const ToolPose& p = side == Side::Left ? f.left : f.right;
    if (!p.present)
        return false;
    cv::Point2f tip = p.tip;
    // Odd frames swing right and even ones left, so a resting tip jumps 52 px between frames, the
    // default width of a LooseObject. The recorded pose stays unswung.
    if (f.carrying && f.carrier == side)
        tip.x += i % 2 ? kCarrySwing : -kCarrySwing;
    out = side == Side::Left ? pegLeftInstrument(tip) : pegRightInstrument(tip);
    return true;
}

PegScene PegStoryboard::scene(int i) const {
    const PegStoryFrame& f = state(i);
    PegScene s;
    s.layout = layout_;
    s.load = f.load;
    for (Side side : {Side::Left, Side::Right}) {
        Instrument tool;
        if (!toolInFrame(i, side, tool))
            continue;
        s.instruments.push_back(tool);
        if (f.carrying && f.carrier == side)
            s.loose.push_back(objectInJaws(tool, f.carried));
    }
    s.loose.insert(s.loose.end(), f.lying.begin(), f.lying.end());
    return s;
}

PegStoryboard pegOpening(const PegLoad& load) {
    PegStoryboard b(PegBoardLayout(), load);
    b.wait(40)
        .show(Side::Left, PegStoryboard::parkLeft())
        .show(Side::Right, PegStoryboard::parkRight())
        .wait(60);
    return b;
}

PegStoryboard pegTransferRun() {
    // The opening takes frames 0..99. The lift first shows at frame 160 (100 + 15 + 45), the
    // hand-over at 225 and the put-down at 276; the run is 698 frames long. The setLoad calls note
    // no event.
    PegStoryboard b = pegOpening();
    b.takeFrom(Side::Left, 2)
        .wait(30)
        .move(Side::Right, PegStoryboard::holdRight(), 15)
        .wait(10)
        .handOver()
        .move(Side::Left, PegStoryboard::parkLeft(), 10)
        .wait(40)
        .placeOn(11)
        .move(Side::Right, PegStoryboard::parkRight(), 1)
        .wait(60)
        .hide(Side::Left)
        .hide(Side::Right)
        .setLoad(startLoad(2))
        .wait(30)
        .setLoad(startLoad(1))
        .wait(330);
    return b;
}

}  // namespace scenes
