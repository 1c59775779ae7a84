// The referee's own bookkeeping, from scripted peg lists: the consensus of
// ten frames, the start side, the phases with their penalties, the statuses
// and the limits of the status text.
#include "judge_rig.h"

#include <cstring>

namespace {

using scenes::PegObject;
using vc::PegTransferJudge;

scenes::PegLoad loadOf(std::initializer_list<std::pair<int, PegObject>> objects) {
    scenes::PegLoad l = scenes::emptyLoad();
    for (const auto& [peg, o] : objects)
        l[static_cast<size_t>(peg)] = o;
    return l;
}

// Objects on both sides: no side is full.
scenes::PegLoad mixedLoad() {
    return loadOf({{0, PegObject::A},
                   {1, PegObject::A},
                   {3, PegObject::B},
                   {6, PegObject::A},
                   {9, PegObject::B},
                   {10, PegObject::B}});
}

// The instruments are ready and the referee starts with side 1 full.
void startOnSide(JudgeRig& rig, int side) {
    rig.setLoad(scenes::startLoad(side));
    for (int i = 0; i < 6; ++i)
        rig.waitFrame();
    EXPECT_EQ(rig.judge.startSide, side);
}

// Ten frames of objects on both sides: no full row of either side is left
// among the ten.
void moveSomeOver(JudgeRig& rig) {
    rig.setLoad(mixedLoad());
    rig.frames(10);
}

// The first half and the way back, each seen for three frames.
void transferThereAndBack(JudgeRig& rig, int side) {
    moveSomeOver(rig);
    rig.setLoad(scenes::startLoad(3 - side));
    rig.frames(3);
    moveSomeOver(rig);
    rig.setLoad(scenes::startLoad(side));
    rig.frames(3);
    EXPECT_TRUE(rig.judge.completed);
}

TEST(JudgeStartSide, SixFullRowsOfTenDecideIt) {
    for (int side : {1, 2}) {
        JudgeRig rig;
        rig.setLoad(scenes::startLoad(side));
        for (int i = 0; i < 5; ++i) {
            rig.waitFrame();
            EXPECT_EQ(rig.judge.startSide, 0) << "frame " << i;
        }
        rig.waitFrame();
        EXPECT_EQ(rig.judge.startSide, side);
        EXPECT_EQ(rig.judge.activeSide(), side);
        // What each peg should hold from now on: the start load, the pegs
        // without an object empty.
        for (int p = 0; p < 12; ++p) {
            const PegObject o = scenes::startLoad(side)[static_cast<size_t>(p)];
            const int expected = o == PegObject::A ? 2 : o == PegObject::B ? 1 : -10;
            EXPECT_EQ(rig.judge.expectedState[static_cast<size_t>(p)], expected) << p;
        }
    }
}

TEST(JudgeStartSide, WorkAreaIsTheBoardInsideAMargin) {
    JudgeRig rig;
    rig.waitFrame();
    ASSERT_TRUE(rig.judge.workAreaSet);
    // The corners span x 127..727 and y 20..438: 8% in from each side.
    EXPECT_EQ(rig.judge.workArea, cv::Rect(175, 53, 504, 352));
}

TEST(JudgeStartSide, ObjectsOnBothSidesGiveNoStartSideAndNoPhase) {
    JudgeRig rig;
    rig.setLoad(mixedLoad());
    for (int i = 0; i < 20; ++i)
        rig.waitFrame();
    EXPECT_EQ(rig.judge.startSide, 0);
    // Nor once the instruments are ready, and the phase stays.
    rig.frames(20);
    EXPECT_EQ(rig.judge.startSide, 0);
    EXPECT_EQ(rig.judge.phase, PegTransferJudge::kFirstHalf);
    EXPECT_EQ(rig.judge.activeSide(), -1);
    EXPECT_EQ(rig.judge.frameRecords.size(), 20u);
}

TEST(JudgeStartSide, AFullRowOfTheOtherSideBlocksIt) {
    JudgeRig rig;
    rig.setLoad(scenes::startLoad(2));
    rig.waitFrame();
    rig.setLoad(scenes::startLoad(1));
    for (int i = 0; i < 9; ++i)
        rig.waitFrame();
    // Nine side-1 rows, but the side-2 row is still among the ten.
    EXPECT_EQ(rig.judge.startSide, 0);
    rig.waitFrame();
    EXPECT_EQ(rig.judge.startSide, 1);
}

TEST(JudgeConsensus, SixIdenticalRowsOfTenMakeIt) {
    JudgeRig rig;
    startOnSide(rig, 1);
    rig.setLoad(mixedLoad());
    rig.frames(5);
    // Five mixed rows and five side-1 rows: no row stands six times.
    EXPECT_EQ(rig.judge.consensus[6], 0);
    rig.frame();
    EXPECT_EQ(rig.judge.consensus[6], vc::kPegColourA);
    EXPECT_EQ(rig.judge.consensus[2], vc::kPegEmpty);
    EXPECT_EQ(rig.judge.consensusResult, 6);
}

TEST(JudgeConsensus, PegEmptyInMostRowsIsEmptyWithoutARowToAgreeOn) {
    JudgeRig rig;
    startOnSide(rig, 1);
    // Every frame differs, but peg 5 reads bare in all of them.
    for (int i = 0; i < 10; ++i) {
        scenes::PegLoad l = scenes::emptyLoad();
        l[static_cast<size_t>(6 + i % 6)] = PegObject::A;
        l[static_cast<size_t>(i % 5)] = PegObject::B;
        rig.setLoad(l);
        rig.hidePegs({static_cast<int>((i + 2) % 5)});
        rig.frame();
    }
    EXPECT_EQ(rig.judge.consensus[5], vc::kPegEmpty);
}

class JudgePhase : public ::testing::TestWithParam<int> {};

TEST_P(JudgePhase, ThreeFullRowsOfTheOtherSideMakeTheHalfButOneDoesNot) {
    const int side = GetParam(), other = 3 - side;
    JudgeRig rig;
    startOnSide(rig, side);
    rig.setLoad(mixedLoad());
    rig.frames(10);
    rig.setLoad(scenes::startLoad(other));
    rig.frame();
    EXPECT_EQ(rig.judge.phase, PegTransferJudge::kFirstHalf);
    moveSomeOver(rig);
    rig.setLoad(scenes::startLoad(other));
    rig.frames(2);
    EXPECT_EQ(rig.judge.phase, PegTransferJudge::kFirstHalf);
    rig.frame();  // the third full row among the ten
    const int half = side == 1 ? PegTransferJudge::kMovedToSide2 : PegTransferJudge::kMovedToSide1;
    EXPECT_EQ(rig.judge.phase, half);
    EXPECT_EQ(rig.judge.activeSide(), other);
    EXPECT_FALSE(rig.judge.completed);

    // And back: three full rows of the start side, none of the other.
    rig.setLoad(mixedLoad());
    rig.frames(10);
    rig.setLoad(scenes::startLoad(side));
    rig.frames(2);
    EXPECT_EQ(rig.judge.phase, half);
    rig.frame();
    EXPECT_EQ(rig.judge.phase, PegTransferJudge::kDone);
    EXPECT_TRUE(rig.judge.completed);
    EXPECT_EQ(rig.judge.status, PegTransferJudge::kCompleted);
    EXPECT_EQ(rig.judge.penaltyCount, 0);
    // Completion alone does not finish the referee.
    EXPECT_FALSE(rig.judge.finished);
    EXPECT_EQ(rig.judge.activeSide(), -1);
}

INSTANTIATE_TEST_SUITE_P(BothStartSides, JudgePhase, ::testing::Values(1, 2));

// Side 1 seen wholly bare with `onSide2` objects standing on side 2.
scenes::PegLoad side1BareWith(int onSide2) {
    scenes::PegLoad l = scenes::emptyLoad();
    for (int i = 0; i < onSide2; ++i)
        l[static_cast<size_t>(6 + i)] = i % 2 ? PegObject::A : PegObject::B;
    return l;
}

TEST(JudgePenalty, SideSeenBareWithObjectsMissing) {
    struct Case {
        int onSide2, penalty;
    };
    for (const Case c : {Case{5, 0}, Case{4, 1}}) {
        JudgeRig rig;
        startOnSide(rig, 1);
        rig.setLoad(side1BareWith(c.onSide2));
        rig.frames(10);
        EXPECT_EQ(rig.judge.phase, PegTransferJudge::kMovedToSide2) << c.onSide2;
        EXPECT_EQ(rig.judge.penaltyCount, c.penalty) << c.onSide2;
    }
}

TEST(JudgePenalty, ShortfallAtTheEndCostsOnePerObjectAndCountsAsFalls) {
    JudgeRig rig;
    startOnSide(rig, 1);
    moveSomeOver(rig);
    rig.setLoad(scenes::startLoad(2));
    rig.frames(3);
    ASSERT_EQ(rig.judge.phase, PegTransferJudge::kMovedToSide2);
    // Five objects come back; side 2 reads bare. Only with the instruments
    // idle does that end the exercise.
    scenes::PegLoad back = scenes::startLoad(1);
    back[0] = PegObject::None;
    rig.setLoad(back);
    rig.frames(12);
    EXPECT_EQ(rig.judge.phase, PegTransferJudge::kMovedToSide2);
    rig.history.add(rig.sample({}, {}));
    rig.judge.update(rig.index, true, rig.seconds());
    EXPECT_EQ(rig.judge.phase, PegTransferJudge::kDone);
    EXPECT_TRUE(rig.judge.completed);
    EXPECT_TRUE(rig.judge.finished);
    EXPECT_EQ(rig.judge.status, PegTransferJudge::kCompleted);
    EXPECT_EQ(rig.judge.penaltyCount, 1);
    EXPECT_EQ(rig.judge.falls, 1);
}

TEST(JudgeStatus, TimeLimitStopsTheRefereeEvenAfterCompletion) {
    for (bool completeFirst : {false, true}) {
        JudgeRig rig;
        startOnSide(rig, 1);
        if (completeFirst)
            transferThereAndBack(rig, 1);
        rig.frame();
        rig.history.add(rig.sample({}, {}));
        rig.judge.update(rig.index, false, 599.99f);
        EXPECT_FALSE(rig.judge.finished);
        rig.judge.update(rig.index + 1, false, 600.0f);
        EXPECT_TRUE(rig.judge.finished);
        EXPECT_FALSE(rig.judge.completed);
        EXPECT_EQ(rig.judge.status, PegTransferJudge::kTimeLimit);
        // A finished referee ignores further frames.
        const size_t records = rig.judge.frameRecords.size();
        rig.frame();
        EXPECT_EQ(rig.judge.frameRecords.size(), records);
    }
}

TEST(JudgeStatus, IdleInstrumentsFinishWithTheStatusAsItStands) {
    for (bool complete : {false, true}) {
        JudgeRig rig;
        startOnSide(rig, 1);
        if (complete)
            transferThereAndBack(rig, 1);
        rig.history.add(rig.sample({}, {}));
        rig.judge.update(rig.index, true, rig.seconds());
        EXPECT_TRUE(rig.judge.finished);
        EXPECT_EQ(rig.judge.status,
                  complete ? PegTransferJudge::kCompleted : PegTransferJudge::kRunning);
    }
}

TEST(JudgeLostObjects, ThirdObjectLyingStillStopsTheReferee) {
    JudgeRig rig;
    startOnSide(rig, 1);
    const cv::Rect places[3] = {{20, 200, 52, 108}, {760, 150, 52, 108}, {30, 60, 52, 108}};
    for (int lost = 0; lost < 3; ++lost) {
        rig.setHeld(true, places[lost]);
        int frames = 0;
        while (rig.judge.lostObjectCount == lost && frames < 400) {
            rig.frame();
            ++frames;
        }
        // Still for more than five seconds at 30 frames per second.
        EXPECT_GE(frames, 151) << lost;
        EXPECT_LE(frames, 160) << lost;
        EXPECT_EQ(rig.detector.fallCount, lost + 1);
        ASSERT_EQ(rig.detector.fallRects.size(), static_cast<size_t>(lost + 1));
        EXPECT_EQ(rig.detector.fallRects.back(), places[lost]);
    }
    EXPECT_TRUE(rig.judge.finished);
    EXPECT_EQ(rig.judge.status, PegTransferJudge::kTooManyLost);
}

TEST(JudgeLostObjects, AMovingObjectIsNotLost) {
    JudgeRig rig;
    startOnSide(rig, 1);
    for (int i = 0; i < 300; ++i) {
        rig.setHeld(true, {20 + (i % 20) * 10, 200, 52, 108});
        rig.frame();
    }
    EXPECT_EQ(rig.judge.lostObjectCount, 0);
}

TEST(JudgeDrop, RecognisedOnTheTwelfthQualifyingFrame) {
    // An object carried by the left hand lies outside the board while the
    // left tip stays far from it: the window qualifies from the 40th record.
    JudgeRig rig;
    startOnSide(rig, 1);
    rig.judge.carryState = PegTransferJudge::kLiftedLeft;
    const cv::Rect outside(20, 200, 52, 108);
    rig.setHeld(true, outside);
    const ScriptTool far = leftAt({400, 300});
    rig.frames(39, far);
    EXPECT_EQ(rig.judge.dropSuspicion, 0);
    for (int q = 1; q <= 11; ++q) {
        rig.frame(far);
        EXPECT_EQ(rig.judge.dropSuspicion, q);
        EXPECT_EQ(rig.judge.falls, 0);
    }
    rig.frame(far);
    EXPECT_EQ(rig.judge.falls, 1);
    EXPECT_EQ(rig.judge.carryState, PegTransferJudge::kLiftedLeft + PegTransferJudge::kDropped);
    EXPECT_EQ(rig.judge.dropRect, outside);
    ASSERT_FALSE(rig.judge.events.empty());
    const vc::JudgeEvent& drop = rig.judge.events.back();
    EXPECT_EQ(drop.kind, vc::JudgeEvent::kDrop);
    EXPECT_EQ(drop.hand, vc::JudgeEvent::kLeft);
    EXPECT_EQ(drop.peg, vc::JudgeEvent::kDropPeg);
    EXPECT_EQ(drop.frame, static_cast<int>(rig.judge.frameRecords.size()) - 21);
    EXPECT_EQ(rig.texts.back(), "falls");
}

TEST(JudgeDrop, AFrameThatDoesNotQualifySetsTheScoreBack) {
    // Two records without the object (25 and 26) keep the window from
    // qualifying while both are in it.
    JudgeRig rig;
    startOnSide(rig, 1);
    rig.judge.carryState = PegTransferJudge::kLiftedRight;
    const ScriptTool far = rightAt({400, 300});
    std::vector<int> score;
    for (int k = 0; k < 80; ++k) {
        rig.setHeld(k != 25 && k != 26, {20, 200, 52, 108});
        rig.frame({}, far);
        score.push_back(rig.judge.dropSuspicion);
    }
    // score[k] is the score after record k, whose window is k - 39 to k - 20.
    // One record missing leaves 19 held ones, still enough; two are not.
    EXPECT_EQ(score[38], 0);
    EXPECT_EQ(score[39], 1);
    EXPECT_EQ(score[45], 7);
    EXPECT_EQ(score[46], 6);
    EXPECT_EQ(score[51], 1);
    EXPECT_EQ(score[52], 0);
    EXPECT_EQ(score[64], 0);
    EXPECT_EQ(score[65], 1);
    EXPECT_EQ(score[75], 11);
    EXPECT_EQ(score[76], 0);  // the twelfth frame of the new stretch: the drop
    EXPECT_EQ(rig.judge.falls, 1);
}

TEST(JudgeStatusText, RepeatedAppendsStayWithinTheirRoom) {
    // Lifts whose hand cannot be told append to the text again and again;
    // a caller that never empties it must still find it bounded, and the
    // members behind it untouched.
    JudgeRig rig;
    startOnSide(rig, 1);
    rig.frames(40);
    for (int cycle = 0; cycle < 30; ++cycle) {
        scenes::PegLoad l = scenes::startLoad(1);
        l[0] = PegObject::None;
        rig.setLoad(l);
        for (int i = 0; i < 8; ++i) {
            rig.history.add(rig.sample({}, {}));
            rig.judge.update(rig.index++, false, rig.seconds());
        }
        rig.setLoad(scenes::startLoad(1));
        for (int i = 0; i < 8; ++i) {
            rig.history.add(rig.sample({}, {}));
            rig.judge.update(rig.index++, false, rig.seconds());
        }
    }
    const size_t length = strnlen(rig.judge.statusText, sizeof rig.judge.statusText);
    EXPECT_LT(length, sizeof rig.judge.statusText);
    EXPECT_GE(length, 240u);  // it did fill up
    EXPECT_EQ(rig.judge.lostObjectCount, 0);
    EXPECT_EQ(rig.judge.penaltyCount, 0);
    EXPECT_TRUE(rig.judge.events.empty());
}

}  // namespace
