// The referee's events from scripted peg lists and instrument tips: lifts
// and put-downs with the hand of each, the texts they leave, the put-down
// that a lift follows too soon, the hand at a peg, and the order rules.
#include "judge_rig.h"

namespace {

using scenes::PegObject;
using vc::JudgeEvent;
using vc::PegTransferJudge;

void startOnSide1(JudgeRig& rig) {
    rig.setLoad(scenes::startLoad(1));
    for (int i = 0; i < 6; ++i)
        rig.waitFrame();
    ASSERT_EQ(rig.judge.startSide, 1);
}

scenes::PegLoad without(scenes::PegLoad l, int peg) {
    l[static_cast<size_t>(peg)] = PegObject::None;
    return l;
}
scenes::PegLoad with(scenes::PegLoad l, int peg, PegObject o) {
    l[static_cast<size_t>(peg)] = o;
    return l;
}

// Far from every peg's foot, but within the board's height of all of them.
const cv::Point kAside(420, 460);

// The left hand waits at peg 2's foot, then the object is gone from it.
void liftFromPeg2(JudgeRig& rig, ScriptTool left, ScriptTool right) {
    rig.frames(60, left, right);
    rig.setLoad(without(scenes::startLoad(1), 2));
    rig.frames(35, leftAt(kAside));
}

TEST(JudgeEvents, NothingIsJudgedBeforeFortyRecords) {
    JudgeRig rig;
    startOnSide1(rig);
    rig.frames(3, leftAt(rig.base(2)));
    rig.setLoad(without(scenes::startLoad(1), 2));
    rig.frames(36, leftAt(rig.base(2)));
    EXPECT_TRUE(rig.judge.events.empty());
    EXPECT_EQ(rig.judge.carryState, PegTransferJudge::kNotCarried);
    EXPECT_TRUE(rig.handedTexts().empty());
}

TEST(JudgeEvents, LiftByTheHandAtThePegTwentyOneFramesLate) {
    JudgeRig rig;
    startOnSide1(rig);
    liftFromPeg2(rig, leftAt(rig.base(2)), {});
    ASSERT_EQ(rig.judge.events.size(), 1u);
    const JudgeEvent& e = rig.judge.events[0];
    EXPECT_EQ(e.kind, JudgeEvent::kLift);
    EXPECT_EQ(e.hand, JudgeEvent::kLeft);
    EXPECT_EQ(e.peg, 2);
    EXPECT_EQ(e.uncertain, 0);
    // The consensus turns six frames after the object left; the event
    // concerns that record.
    EXPECT_EQ(e.frame, 65);
    EXPECT_EQ(rig.judge.frameRecords[static_cast<size_t>(e.frame)].liftPeg, 2);
    EXPECT_EQ(rig.judge.carryState, PegTransferJudge::kLiftedLeft);
    // The "- up detect sub" of the lift is replaced in the same frame.
    EXPECT_EQ(rig.handedTexts(), (std::vector<std::string>{"Up left hand"}));
}

TEST(JudgeEvents, LiftWithoutAHandAtThePegLeavesOnlyItsText) {
    JudgeRig rig;
    startOnSide1(rig);
    liftFromPeg2(rig, {}, {});
    EXPECT_TRUE(rig.judge.events.empty());
    EXPECT_EQ(rig.judge.carryState, PegTransferJudge::kNotCarried);
    EXPECT_EQ(rig.handedTexts(), (std::vector<std::string>{"- up detect sub"}));
}

TEST(JudgeEvents, BothHandsNearThePegGiveAnUncertainLift) {
    // The left a little closer, the right not twice as far: the left hand,
    // with doubt.
    JudgeRig rig;
    startOnSide1(rig);
    const cv::Point b = rig.base(2);
    liftFromPeg2(rig, leftAt(b + cv::Point(-30, 0)), rightAt(b + cv::Point(40, 0)));
    ASSERT_EQ(rig.judge.events.size(), 1u);
    EXPECT_EQ(rig.judge.events[0].hand, JudgeEvent::kLeft);
    EXPECT_EQ(rig.judge.events[0].uncertain, 1);
    // Exactly as near: no hand can be told, and there is no lift.
    JudgeRig tie;
    startOnSide1(tie);
    liftFromPeg2(tie, leftAt(b + cv::Point(-40, 0)), rightAt(b + cv::Point(40, 0)));
    EXPECT_TRUE(tie.judge.events.empty());
}

// After a lift by the left hand, the object shows on peg 9 while the given
// instruments were about: no hand-over was seen.
std::vector<std::string> putDownOnPeg9(JudgeRig& rig, ScriptTool left, ScriptTool right) {
    liftFromPeg2(rig, leftAt(rig.base(2)), {});
    EXPECT_EQ(rig.judge.carryState, PegTransferJudge::kLiftedLeft);
    rig.frames(30, left, right);
    rig.setLoad(with(without(scenes::startLoad(1), 2), 9, PegObject::A));
    const size_t before = rig.texts.size();
    rig.frames(40, left, right);
    std::vector<std::string> texts;
    for (size_t i = before; i < rig.texts.size(); ++i)
        if (!rig.texts[i].empty())
            texts.push_back(rig.texts[i]);
    return texts;
}

TEST(JudgeEvents, PutDownByTheOtherHandWithoutAHandOverIsATransfer) {
    JudgeRig rig;
    startOnSide1(rig);
    const auto texts = putDownOnPeg9(rig, {}, rightAt({754, 440}));
    EXPECT_EQ(texts, (std::vector<std::string>{"Detail down (detect sub)- transfer"}));
    ASSERT_EQ(rig.judge.events.size(), 2u);
    EXPECT_EQ(rig.judge.events[1].kind, JudgeEvent::kPutDown);
    EXPECT_EQ(rig.judge.events[1].hand, JudgeEvent::kRight);
    EXPECT_EQ(rig.judge.events[1].peg, 9);
    EXPECT_EQ(rig.judge.carryState, PegTransferJudge::kNotCarried);
}

TEST(JudgeEvents, PutDownByTheHandThatLiftedIsTheWrongHand) {
    JudgeRig rig;
    startOnSide1(rig);
    const auto texts = putDownOnPeg9(rig, leftAt({754, 440}), {});
    EXPECT_EQ(texts, (std::vector<std::string>{"Detail down (detect sub)- wrong hand down"}));
    ASSERT_EQ(rig.judge.events.size(), 2u);
    EXPECT_EQ(rig.judge.events[1].hand, JudgeEvent::kLeft);
}

TEST(JudgeEvents, PutDownWithNoHandToTellIsAWrongTransfer) {
    JudgeRig rig;
    startOnSide1(rig);
    const auto texts = putDownOnPeg9(rig, {}, {});
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Detail down (detect sub)- transfer- wrong hand down"}));
    ASSERT_EQ(rig.judge.events.size(), 2u);
    EXPECT_EQ(rig.judge.events[1].hand, JudgeEvent::kRight);
}

TEST(JudgeEvents, PutDownWithALiftSoonAfterIsNoPutDown) {
    JudgeRig rig;
    startOnSide1(rig);
    liftFromPeg2(rig, leftAt(rig.base(2)), {});
    rig.frames(30, {}, rightAt({754, 440}));
    const scenes::PegLoad placed = with(without(scenes::startLoad(1), 2), 9, PegObject::A);
    rig.setLoad(placed);
    rig.frames(12, {}, rightAt({754, 440}));
    // Ten frames later peg 0 is emptied: its lift follows within the 20
    // records after the put-down.
    rig.setLoad(without(placed, 0));
    rig.frames(40, {}, rightAt({754, 440}));
    for (const JudgeEvent& e : rig.judge.events)
        EXPECT_NE(e.kind, JudgeEvent::kPutDown);
    EXPECT_EQ(rig.judge.carryState, PegTransferJudge::kLiftedLeft);
}

TEST(JudgeHandAtPeg, TheHandThatWasThereAndHowSure) {
    struct Case {
        const char* name;
        cv::Point leftOffset, rightOffset;  // from peg 5's foot; x < -1000: absent
        int hand;
    };
    const Case cases[] = {
        {"LeftAlone", {-20, 10}, {-2000, 0}, 1},    {"RightAlone", {-2000, 0}, {30, 10}, 2},
        {"LeftCloser", {-10, 0}, {200, 60}, 1},     {"RightCloser", {-250, 60}, {10, 0}, 2},
        {"NeitherNear", {-2000, 0}, {-2000, 0}, 0},
    };
    for (const Case& c : cases) {
        JudgeRig rig;
        startOnSide1(rig);
        const cv::Point b = rig.base(5);
        const ScriptTool left = c.leftOffset.x < -1000 ? ScriptTool{} : leftAt(b + c.leftOffset);
        const ScriptTool right =
            c.rightOffset.x < -1000 ? ScriptTool{} : rightAt(b + c.rightOffset);
        rig.frames(80, left, right);
        EXPECT_EQ(rig.judge.handAtPeg(5) % 10, c.hand) << c.name;
    }
}

TEST(JudgeHandAtPeg, LastQuietRecordIsWhereThePegStillStoodOccupied) {
    JudgeRig rig;
    startOnSide1(rig);
    rig.frames(100);
    // Peg 5 stood occupied all along.
    EXPECT_EQ(rig.judge.lastQuietRecord(5), 88);
    rig.setLoad(without(scenes::startLoad(1), 5));
    rig.frames(30);
    // Its last frames with an object, three empty ones allowed.
    EXPECT_EQ(rig.judge.lastQuietRecord(5), 102);
    // A peg never occupied was never quiet, also where the look back
    // reaches the start of the run.
    EXPECT_EQ(rig.judge.lastQuietRecord(9), -1);
}

// The order rules, over events as the event detection would have left them.
struct OrderCase {
    const char* name;
    std::vector<JudgeEvent> events;
    int status;
};

JudgeEvent ev(JudgeEvent::Kind kind, JudgeEvent::Hand hand, int peg, float time,
              bool uncertain = false) {
    return {kind, hand, static_cast<int8_t>(peg), 0, time, static_cast<uint8_t>(uncertain)};
}

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class JudgeOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(JudgeOrder, StatusAfterTheNextEvent) {
    JudgeRig rig;
    startOnSide1(rig);
    rig.frames(39);
    rig.judge.events = GetParam().events;
    rig.frame();  // the 40th record: the event detection and the order check run
    EXPECT_EQ(rig.judge.status, GetParam().status);
    EXPECT_EQ(rig.judge.finished, GetParam().status != PegTransferJudge::kRunning);
}

constexpr auto L = JudgeEvent::kLeft;
constexpr auto R = JudgeEvent::kRight;
constexpr auto Lift = JudgeEvent::kLift;
constexpr auto Down = JudgeEvent::kPutDown;

INSTANTIATE_TEST_SUITE_P(
    Rules, JudgeOrder,
    ::testing::Values(
        OrderCase{"HandedOver", {ev(Lift, L, 2, 1), ev(Down, R, 9, 4), ev(Lift, L, 1, 6)}, 101},
        // Carried across by the hand that lifted it, for longer than 1.25 s.
        OrderCase{"SameHandAcross", {ev(Lift, R, 2, 1), ev(Down, R, 9, 4), ev(Lift, L, 1, 6)}, 102},
        OrderCase{
            "SameHandButQuick", {ev(Lift, R, 2, 1), ev(Down, R, 9, 2), ev(Lift, L, 1, 6)}, 101},
        OrderCase{"SameHandUncertainLift",
                  {ev(Lift, R, 2, 1, true), ev(Down, R, 9, 4), ev(Lift, L, 1, 6)},
                  101},
        OrderCase{"SameHandNextOnTheSamePeg",
                  {ev(Lift, R, 2, 1), ev(Down, R, 9, 4), ev(Lift, L, 9, 6)},
                  101},
        // The left hand placing on side 2 (the right of the picture).
        OrderCase{
            "LeftHandOnTheFarSide", {ev(Lift, L, 2, 1), ev(Down, L, 9, 2), ev(Lift, R, 1, 6)}, 104},
        OrderCase{"RightHandOnTheFarSide",
                  {ev(Lift, R, 9, 1), ev(Down, R, 2, 2), ev(Lift, L, 11, 6)},
                  104},
        // Both rules hold: the placing rule is checked last.
        OrderCase{
            "LeftAcrossAndFar", {ev(Lift, L, 2, 1), ev(Down, L, 9, 4), ev(Lift, L, 1, 6)}, 104},
        // The first transfer after the half is exempt.
        OrderCase{"FirstAfterTheHalf",
                  {ev(Lift, L, 8, 1), ev(JudgeEvent::kHalfDone, L, 40, 2), ev(Lift, R, 2, 3),
                   ev(Down, R, 9, 6), ev(Lift, L, 1, 8)},
                  101},
        OrderCase{"TooFewEvents", {ev(Lift, R, 2, 1), ev(Down, R, 9, 4)}, 101}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
