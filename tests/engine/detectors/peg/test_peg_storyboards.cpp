// Whole peg transfers from drawn video through the recogniser and the
// scoring server: the referee's events judged 21 frames after they show,
// with their hands and texts, and the codes of a run at their frames, from
// the start to the success with its points or to each error.
#include "storyboard_run.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using scenes::PegObject;
using scenes::PegStoryboard;
using scenes::Side;
using vc::JudgeEvent;

// The first storyboard frame with both instruments hidden for good.
int lastHideFrame(const PegStoryboard& b) {
    int hidden = -1;
    for (int i = 0; i < b.frameCount(); ++i) {
        const bool none = !b.state(i).left.present && !b.state(i).right.present;
        if (none && hidden < 0)
            hidden = i;
        if (!none)
            hidden = -1;
    }
    return hidden;
}

// A referee event shows 21 frames after the frame it judges, which itself
// comes a few frames (the consensus of ten) after the storyboard's event.
void expectJudgedAfter(const StoryboardRun& run, const JudgeEvent& e, int truthFrame) {
    const int judged = run.frameOf(e);
    EXPECT_GE(judged, truthFrame);
    EXPECT_LE(judged, truthFrame + 30);
}

void expectEvent(const JudgeEvent& e, JudgeEvent::Kind kind, JudgeEvent::Hand hand, int peg) {
    EXPECT_EQ(e.kind, kind);
    EXPECT_EQ(e.hand, hand);
    EXPECT_EQ(e.peg, peg);
    EXPECT_EQ(e.uncertain, 0);
}

TEST(PegStoryboard, TransferWithAHandOverAndTheWholeRun) {
    const PegStoryboard board = scenes::pegTransferRun();
    const StoryboardRun run = runStoryboard(board);

    // The referee: the left hand lifts from peg 2, the right one places on
    // peg 11 after taking the object over.
    ASSERT_GE(run.events.size(), 2u);
    const auto& truth = board.events();
    expectEvent(run.events[0], JudgeEvent::kLift, JudgeEvent::kLeft, 2);
    expectJudgedAfter(run, run.events[0], truth[0].frame);
    expectEvent(run.events[1], JudgeEvent::kPutDown, JudgeEvent::kRight, 11);
    expectJudgedAfter(run, run.events[1], truth[2].frame);
    const std::vector<std::string> texts = run.textList();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Up left hand");
    EXPECT_EQ(texts[1], "From left to right");
    EXPECT_EQ(texts[2], "Detail down (detect sub)");
    // The hand-over is seen once the window holds the object in the right
    // jaws.
    EXPECT_GE(run.texts[1].first, truth[1].frame + 10);
    EXPECT_LE(run.texts[1].first, truth[1].frame + 40);

    // The codes: the start at the board's lock, the half once side 2 has
    // read full in three frames, the success when the instruments have been
    // gone for 10 s.
    const int hidden = lastHideFrame(board);
    ASSERT_EQ(run.codes.size(), 3u);
    EXPECT_EQ(run.codes[0].code, 1000);
    EXPECT_EQ(run.codes[0].frame, 19);
    EXPECT_EQ(run.codes[1].code, 1001);
    EXPECT_NEAR(run.codes[1].frame, hidden + 2, 2);
    EXPECT_EQ(run.codes[2].code, 1002);
    EXPECT_NEAR(run.codes[2].frame, hidden + 300, 2);

    // The exercise time runs from the clock's start to the last sighting;
    // 100 points for the target plus 100, less a point per second, no penalty.
    EXPECT_EQ(run.clockFrame, 45);
    const ServerResult& success = run.first.at(1002);
    const float elapsed = scenes::frameTime(hidden - 1) - scenes::frameTime(run.clockFrame);
    EXPECT_NEAR(success.time, elapsed, 0.05);
    EXPECT_EQ(success.points, 200 - static_cast<int>(success.time));
    EXPECT_EQ(success.taskValue1, 0.0f);  // penalty
    EXPECT_EQ(success.taskValue2, 0.0f);  // falls
    EXPECT_GT(success.pathLeft, 0.0f);
    EXPECT_GT(success.pathRight, 0.0f);
}

// Lifted by the left hand, dropped beside the board, picked up again by the
// same hand and put on peg 9 by it, the right instrument out of view.
PegStoryboard dropAndPickUp() {
    PegStoryboard b = scenes::pegOpening();
    b.hide(Side::Right)
        .takeFrom(Side::Left, 2)
        .wait(30)
        .drop({60.f, 250.f})
        .wait(60)
        .move(Side::Left, {88.f, 260.f}, 10)
        .pickUp(Side::Left)
        .move(Side::Left, PegStoryboard::holdLeft(), 10)
        .wait(40)
        .placeOn(9)
        .wait(60);
    return b;
}

TEST(PegStoryboard, DropAndPickUpAgain) {
    const PegStoryboard board = dropAndPickUp();
    const StoryboardRun run = runStoryboard(board);
    const auto& truth = board.events();
    ASSERT_EQ(run.events.size(), 4u);
    expectEvent(run.events[0], JudgeEvent::kLift, JudgeEvent::kLeft, 2);
    expectJudgedAfter(run, run.events[0], truth[0].frame);
    expectEvent(run.events[1], JudgeEvent::kDrop, JudgeEvent::kLeft, JudgeEvent::kDropPeg);
    // The drop needs 12 frames of a window that shows the object lying
    // outside the board, away from the jaws.
    EXPECT_GE(run.frameOf(run.events[1]), truth[1].frame + 12);
    EXPECT_LE(run.frameOf(run.events[1]), truth[1].frame + 40);
    expectEvent(run.events[2], JudgeEvent::kPickUp, JudgeEvent::kLeft, JudgeEvent::kPickUpPeg);
    expectJudgedAfter(run, run.events[2], truth[2].frame);
    expectEvent(run.events[3], JudgeEvent::kPutDown, JudgeEvent::kLeft, 9);
    expectJudgedAfter(run, run.events[3], truth[3].frame);
    EXPECT_EQ(run.textList(),
              (std::vector<std::string>{"Up left hand", "falls", "Up left hand",
                                        "Detail down (detect sub)- wrong hand down"}));
    EXPECT_EQ(run.falls, 1);
    // Nothing ends the run: a put-down as the last event has no order to
    // break yet.
    ASSERT_EQ(run.codes.size(), 1u);
    EXPECT_EQ(run.codes[0].code, 1000);
}

struct CodeCase {
    const char* name;
    PegStoryboard (*board)();
    int abortAt;
    // The first frame of each code, derived from the storyboard; the run
    // must give each within 3 frames.
    std::vector<StoryboardRun::Code> (*codes)(const PegStoryboard&);
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

// The frame of the n-th storyboard event of a kind.
int truthFrame(const PegStoryboard& b, scenes::PegEventKind kind, int n = 0) {
    for (const auto& e : b.events())
        if (e.kind == kind && n-- == 0)
            return e.frame;
    return -1;
}

// A lift shows in the consensus of ten frames after about five, and is
// judged 21 frames after that.
constexpr int kJudgedLate = 26;
// The idle test holds 10 s after the last sighting.
constexpr int kIdleFrames = 300;

PegStoryboard abandoned() {
    PegStoryboard b = scenes::pegOpening();
    b.hide(Side::Left).hide(Side::Right).wait(320);
    return b;
}

// The left hand lifts from side 1 and places on side 2 itself: no hand-over,
// and a left hand on the far side. Its next lift completes the order the
// referee checks.
PegStoryboard wrongPlacingHand() {
    PegStoryboard b = scenes::pegOpening();
    b.hide(Side::Right)
        .takeFrom(Side::Left, 2)
        .wait(40)
        .placeOn(9)
        .wait(60)
        .takeFrom(Side::Left, 1)
        .wait(60)
        .hide(Side::Left)
        .wait(320);
    return b;
}

// Starting on side 2: the left hand lifts from peg 9 and places on peg 2
// itself (its own side, so no placing error), and the right hand's lift at
// peg 11 follows: the same hand carried across.
PegStoryboard sameHandAcross() {
    PegStoryboard b = scenes::pegOpening(scenes::startLoad(2));
    b.hide(Side::Right)
        .takeFrom(Side::Left, 9)
        .wait(40)
        .placeOn(2)
        .wait(40)
        .show(Side::Right, PegStoryboard::parkRight())
        .takeFrom(Side::Right, 11)
        .wait(60);
    return b;
}

// Three objects taken off the pegs and left lying beside the board, one
// after another, each for more than 5 s.
PegStoryboard threeLost() {
    PegStoryboard b = scenes::pegOpening();
    const std::pair<int, cv::Point2f> lost[] = {
        {2, {60.f, 250.f}}, {5, {795.f, 300.f}}, {1, {60.f, 110.f}}};
    for (const auto& [peg, where] : lost) {
        scenes::PegLoad load = b.state(b.frameCount() - 1).load;
        scenes::LooseObject o;
        o.centre = where;
        o.colour = load[static_cast<size_t>(peg)];
        load[static_cast<size_t>(peg)] = PegObject::None;
        b.setLoad(load).addLying(o).wait(170);
    }
    return b.wait(30);
}

std::vector<CodeCase> codeCases() {
    using K = scenes::PegEventKind;
    return {
        {"Abandoned", abandoned, -1,
         [](const PegStoryboard& b) {
             return std::vector<StoryboardRun::Code>{{1000, 19},
                                                     {1004, lastHideFrame(b) + kIdleFrames - 1}};
         }},
        {"Aborted", scenes::pegTransferRun, 150,
         [](const PegStoryboard&) {
             return std::vector<StoryboardRun::Code>{{1000, 19}, {1017, 150}};
         }},
        // The order is judged with the lift after the put-down; the error
        // stays until the instruments have been idle, which ends the run
        // whatever the error.
        {"WrongPlacingHand", wrongPlacingHand, -1,
         [](const PegStoryboard& b) {
             return std::vector<StoryboardRun::Code>{
                 {1000, 19},
                 {1009, truthFrame(b, K::Lift, 1) + kJudgedLate},
                 {1004, lastHideFrame(b) + kIdleFrames - 1}};
         }},
        {"SameHandAcross", sameHandAcross, -1,
         [](const PegStoryboard& b) {
             return std::vector<StoryboardRun::Code>{
                 {1000, 19}, {1007, truthFrame(b, K::Lift, 1) + kJudgedLate}};
         }},
        // The third object has lain still for more than 5 s.
        {"ThreeObjectsLost", threeLost, -1,
         [](const PegStoryboard& b) {
             return std::vector<StoryboardRun::Code>{{1000, 19},
                                                     {1010, b.frameCount() - 30 - 170 + 151}};
         }},
    };
}

class PegRunCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(PegRunCodes, CodesAtTheirFrames) {
    const CodeCase& c = GetParam();
    const PegStoryboard board = c.board();
    const StoryboardRun run = runStoryboard(board, c.abortAt);
    const std::vector<StoryboardRun::Code> expected = c.codes(board);
    ASSERT_EQ(run.codes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(run.codes[i].code, expected[i].code) << i;
        EXPECT_NEAR(run.codes[i].frame, expected[i].frame, 3) << expected[i].code;
    }
    // The run ends without points.
    EXPECT_EQ(run.first.at(expected.back().code).points, 0);
}

INSTANTIATE_TEST_SUITE_P(Storyboards, PegRunCodes, ::testing::ValuesIn(codeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Instruments in view from the first frame are ready before the board is
// located: the referee learns the start side once the board is, and the run
// reaches its half and its success.
TEST(PegStoryboard, InstrumentsInViewFromTheFirstFrame) {
    PegStoryboard b;
    b.show(Side::Left, PegStoryboard::parkLeft())
        .show(Side::Right, PegStoryboard::parkRight())
        .wait(60)
        .hide(Side::Left)
        .hide(Side::Right)
        .setLoad(scenes::startLoad(2))
        .wait(30)
        .setLoad(scenes::startLoad(1))
        .wait(320);
    const StoryboardRun run = runStoryboard(b);
    EXPECT_EQ(run.firstJudgedFrame, 5);
    ASSERT_EQ(run.codes.size(), 3u);
    EXPECT_EQ(run.codes[0].code, 1000);
    EXPECT_EQ(run.codes[0].frame, 19);
    EXPECT_EQ(run.codes[1].code, 1001);
    // Side 1 read full until frame 59: the half needs ten rows without it.
    EXPECT_NEAR(run.codes[1].frame, 69, 2);
    EXPECT_EQ(run.codes[2].code, 1002);
    EXPECT_NEAR(run.codes[2].frame, 360, 2);
}

// One object never comes back: side 2 reads bare with five objects on side
// 1. The referee ends the exercise once the instruments are idle, one
// object short: a penalty and a fall, which the success carries.
TEST(PegStoryboard, OneObjectShortAtTheEnd) {
    PegStoryboard b = scenes::pegOpening();
    scenes::PegLoad back = scenes::startLoad(1);
    back[4] = PegObject::None;
    b.hide(Side::Left)
        .hide(Side::Right)
        .setLoad(scenes::startLoad(2))
        .wait(30)
        .setLoad(back)
        .wait(320);
    const StoryboardRun run = runStoryboard(b);
    ASSERT_EQ(run.codes.size(), 3u);
    EXPECT_EQ(run.codes[1].code, 1001);
    EXPECT_EQ(run.codes[2].code, 1002);
    EXPECT_NEAR(run.codes[2].frame, lastHideFrame(b) + kIdleFrames, 2);
    const ServerResult& success = run.first.at(1002);
    EXPECT_EQ(success.taskValue1, 1.0f);
    EXPECT_EQ(success.taskValue2, 1.0f);
    // 100 + 100 less 100 / 12 (8) for the object, less a point per second.
    EXPECT_EQ(success.points, 192 - static_cast<int>(success.time));
    EXPECT_EQ(run.falls, 1);
}

}  // namespace
