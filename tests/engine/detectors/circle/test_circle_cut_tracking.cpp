// Following the cut on a calibrated one-circle detector: the activity counter,
// the circle-gone vote, the search for the cut-out piece and the precision.
#include "circle_rig.h"

#include <gtest/gtest.h>

#include <ostream>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

using scenes::CircleColours;

const cv::Point kCentre(427, 200);
const cv::Point kPiece(680, 200);
const cv::Point kStrokes(90, 318);

cv::Mat ringFrame(cv::Point centre = kCentre) {
    cv::Mat f = napkinFrame();
    scenes::drawMarkedCircle(f, centre, 80);
    return f;
}

cv::Mat strokeFrame(cv::Point origin = kStrokes) {
    cv::Mat f = ringFrame();
    scenes::drawCuttingStrokes(f, origin);
    return f;
}

cv::Mat holeFrame(bool piece, cv::Point pieceAt = kPiece, double share = 1.0) {
    cv::Mat f = napkinFrame();
    scenes::drawHole(f, kCentre, 80, share);
    if (piece)
        scenes::drawCutPiece(f, pieceAt, 80, share);
    return f;
}

void calibrate(CircleRig& rig, const cv::Mat& frame) {
    for (int i = 0; i < 20; ++i)
        rig.feed(frame, false);
    ASSERT_TRUE(rig.detector->calibrated);
}

// Calibrated, 850 frames into the run, cut already done, instruments gone
// for more than a second: every further frame is a search frame.
void prepareSearch(CircleRig& rig) {
    calibrate(rig, ringFrame());
    rig.lengthenRun(900);
    rig.detector->cutActivity = vc::DetectAllCircle::kCutActivityDone;
}

// Frame kinds: S strokes beside the tip, E nothing new beside the tip,
// O strokes drawn over the circle, n strokes with no instrument seen for a
// second, G a second without instruments (no frame).
struct ActivityCase {
    const char* name;
    std::string frames;
    std::vector<int> expected;
};

void PrintTo(const ActivityCase& c, std::ostream* os) { *os << c.name; }

class CutActivity : public ::testing::TestWithParam<ActivityCase> {};

TEST_P(CutActivity, CounterAfterEachFrame) {
    const ActivityCase& c = GetParam();
    CircleRig rig(2);
    calibrate(rig, ringFrame());
    rig.lengthenRun();
    const cv::Mat strokes = strokeFrame();
    const cv::Mat empty = ringFrame();
    cv::Mat over = ringFrame();
    scenes::drawCuttingStrokes(over, {400, 240});
    rig.feed(empty, true);  // the instrument comes into view
    std::vector<int> got;
    for (char k : c.frames) {
        switch (k) {
        case 'S': rig.feed(strokes, true); break;
        case 'E': rig.feed(empty, true); break;
        case 'O': rig.feed(over, true, {430, 300}); break;
        case 'n': rig.feed(strokes, false); break;
        case 'G': rig.idleSecond(); continue;
        }
        got.push_back(rig.detector->cutActivity);
        EXPECT_GE(rig.detector->cutActivity, 0);
        EXPECT_EQ(rig.detector->cutDone, rig.detector->cutActivity >= 28 ? 1 : 0);
    }
    EXPECT_EQ(got, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CutActivity,
    ::testing::Values(
        ActivityCase{"strokes count 4 a frame", "SSS", {4, 8, 12}},
        // A frame with nothing collected near the tip counts as idle.
        ActivityCase{"idle frames never go below zero", "EESEE", {0, 0, 4, 3, 2}},
        ActivityCase{"strokes over the circle count as idle", "SSOO", {4, 8, 7, 6}},
        ActivityCase{"no instrument for a second leaves it", "SSGnn", {4, 8, 8, 8}},
        ActivityCase{"once 28 it stays", "SSSSSSSEEE", {4, 8, 12, 16, 20, 24, 28, 28, 28, 28}}),
    NamedCase());

TEST(CutTracking, NothingHappensBeforeTheRunIsLongEnough) {
    CircleRig rig(2);
    calibrate(rig, ringFrame());
    rig.lengthenRun(847);
    rig.feed(ringFrame(), true);
    rig.feed(strokeFrame(), true);  // 849 path entries
    EXPECT_EQ(rig.detector->cutActivity, 0);
    rig.feed(strokeFrame(), true);  // 850
    EXPECT_EQ(rig.detector->cutActivity, 4);
}

TEST(CutTracking, PrecisionZeroBeforeTheCutMinusHundredAfter) {
    CircleRig rig(2);
    calibrate(rig, ringFrame());
    rig.lengthenRun();
    rig.feed(ringFrame(), true);
    const cv::Mat strokes = strokeFrame();
    for (int i = 0; i < 6; ++i) {
        rig.feed(strokes, true);
        EXPECT_EQ(rig.detector->precision, 0.0f);
        EXPECT_EQ(rig.detector->cutDone, 0);
    }
    rig.feed(strokes, true);
    EXPECT_EQ(rig.detector->cutActivity, 28);
    EXPECT_EQ(rig.detector->cutDone, 1);
    EXPECT_EQ(rig.detector->precision, -100.0f);
    // Instruments still in the last 30 path entries: no search yet.
    const cv::Mat hole = holeFrame(true);
    for (int i = 0; i < 29; ++i)
        rig.feed(hole, false);
    EXPECT_EQ(rig.detector->precision, -100.0f);
    EXPECT_EQ(rig.detector->pieceHistory[0], cv::Point(-1, -1));
    rig.feed(hole, false);
    EXPECT_EQ(rig.detector->precision, -1.0f);
    EXPECT_NE(rig.detector->pieceHistory[0], cv::Point(-1, -1));
}

// Search frames: P piece in place, F piece elsewhere (farther than 0.2 T.width),
// N no piece.
struct SteadyCase {
    const char* name;
    std::string frames;
    bool published;
};

void PrintTo(const SteadyCase& c, std::ostream* os) { *os << c.name; }

class PieceSteadiness : public ::testing::TestWithParam<SteadyCase> {};

TEST_P(PieceSteadiness, PublishesOnlyWhenTheLastPositionsAgree) {
    const SteadyCase& c = GetParam();
    CircleRig rig(2);
    prepareSearch(rig);
    const cv::Mat here = holeFrame(true);
    const cv::Mat there = holeFrame(true, {640, 200});
    const cv::Mat none = holeFrame(false);
    for (char k : c.frames)
        rig.feed(k == 'P' ? here : k == 'F' ? there : none, false);
    EXPECT_EQ(rig.detector->cutDone, 1);
    if (c.published) {
        EXPECT_NEAR(rig.detector->precision, 1.0f, 1e-6f) << c.name;
    } else {
        EXPECT_EQ(rig.detector->precision, -1.0f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Histories, PieceSteadiness,
    ::testing::Values(
        SteadyCase{"ten frames", std::string(10, 'P'), false},
        SteadyCase{"eleven frames", std::string(11, 'P'), true},
        SteadyCase{"found in ten of twenty", std::string(10, 'N') + std::string(10, 'P'), false},
        SteadyCase{"found in eleven of twenty", std::string(9, 'N') + std::string(11, 'P'), true},
        SteadyCase{"one far position still held", "F" + std::string(19, 'P'), false},
        SteadyCase{"far position has left the history", "F" + std::string(20, 'P'), true},
        SteadyCase{"not found in the newest frame", std::string(15, 'P') + "N", false}),
    NamedCase());

TEST(PieceSearch, ReturningInstrumentResetsThePublishedPrecision) {
    CircleRig rig(2);
    prepareSearch(rig);
    const cv::Mat hole = holeFrame(true);
    for (int i = 0; i < 11; ++i)
        rig.feed(hole, false);
    ASSERT_NEAR(rig.detector->precision, 1.0f, 1e-6f);
    rig.feed(hole, true);
    EXPECT_EQ(rig.detector->precision, -100.0f);
    EXPECT_EQ(rig.detector->cutDone, 1);
}

TEST(PieceSearch, FindsThePieceByItsRing) {
    CircleRig rig(2);
    prepareSearch(rig);
    rig.feed(holeFrame(true), false);
    const cv::Point found = rig.detector->pieceHistory[0];
    // The template's ring is a little smaller than the piece's rim.
    EXPECT_NEAR(found.x, kPiece.x, 8);
    EXPECT_NEAR(found.y, kPiece.y, 8);
}

class MarkShare : public ::testing::TestWithParam<double> {};

// The mark left on the hole's edge and on the piece, both the same share of
// the circle, with the missing part in one stretch: precision is that share.
TEST_P(MarkShare, PrecisionFollowsTheDrawnRemnant) {
    const double share = GetParam();
    CircleRig rig(2);
    prepareSearch(rig);
    const cv::Mat hole = holeFrame(true, kPiece, share);
    for (int i = 0; i < 11; ++i)
        rig.feed(hole, false);
    EXPECT_NEAR(rig.detector->precision, share, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Shares, MarkShare, ::testing::Values(1.0, 0.85, 0.7, 0.5));

TEST(DetectTwoCircleCut, SteadyPiecePublishesZero) {
    CircleRig rig(6);
    cv::Mat rings = napkinFrame();
    scenes::drawMarkedCircle(rings, {370, 130}, 55);
    scenes::drawMarkedCircle(rings, {480, 330}, 55);
    calibrate(rig, rings);
    rig.lengthenRun(900);
    rig.detector->cutActivity = 28;
    cv::Mat cut = napkinFrame();
    scenes::drawMarkedCircle(cut, {480, 330}, 55);
    scenes::drawHole(cut, {370, 130}, 55, 1.0);
    scenes::drawCutPiece(cut, {680, 140}, 55, 1.0);
    for (int i = 0; i < 10; ++i) {
        rig.feed(cut, false);
        EXPECT_EQ(rig.detector->precision, -1.0f);
    }
    rig.feed(cut, false);
    EXPECT_NEAR(rig.detector->pieceHistory[0].x, 680, 8);
    EXPECT_EQ(rig.detector->precision, 0.0f);
}

// P the circle in place, G gone from its place (the napkin slid away).
struct VoteCase {
    const char* name;
    std::string frames;
    int looseAfter;  // index of the frame that sets napkinLoose, -1 never
};

void PrintTo(const VoteCase& c, std::ostream* os) { *os << c.name; }

class CircleGoneVote : public ::testing::TestWithParam<VoteCase> {};

TEST_P(CircleGoneVote, NapkinLooseAfter) {
    const VoteCase& c = GetParam();
    CircleRig rig(2);
    calibrate(rig, ringFrame());
    const cv::Mat present = ringFrame();
    const cv::Mat gone = ringFrame(kCentre + cv::Point(scenes::CircleCutScene::kLooseShift, 0));
    int setAt = -1;
    for (size_t i = 0; i < c.frames.size(); ++i) {
        rig.feed(c.frames[i] == 'G' ? gone : present, false);
        if (setAt < 0 && rig.detector->napkinLoose)
            setAt = static_cast<int>(i);
    }
    EXPECT_EQ(setAt, c.looseAfter) << c.name;
    EXPECT_EQ(rig.detector->goneVotes.size(), std::min<size_t>(40, c.frames.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Votes, CircleGoneVote,
    ::testing::Values(
        VoteCase{"needs forty votes", std::string(39, 'G'), -1},
        VoteCase{"forty gone", std::string(40, 'G'), 39},
        VoteCase{"twenty eight of forty", std::string(12, 'P') + std::string(28, 'G'), 39},
        VoteCase{"twenty seven of forty", std::string(13, 'P') + std::string(27, 'G'), -1},
        // The oldest present vote drops out: 28 of the last 40.
        VoteCase{"twenty eight after the window moves",
                 std::string(13, 'P') + std::string(27, 'G') + "G", 40},
        // 28 gone votes among the last 40, but the current frame sees the circle.
        VoteCase{"current frame sees the circle", std::string(11, 'P') + std::string(28, 'G') + "P",
                 -1}),
    NamedCase());

TEST(CircleGoneVote, LooseNapkinStopsFollowingTheCut) {
    CircleRig rig(2);
    calibrate(rig, ringFrame());
    rig.lengthenRun();
    const cv::Mat gone = ringFrame(kCentre + cv::Point(scenes::CircleCutScene::kLooseShift, 0));
    for (int i = 0; i < 40; ++i)
        rig.feed(gone, false);
    ASSERT_TRUE(rig.detector->napkinLoose);
    cv::Mat strokes = ringFrame(kCentre + cv::Point(scenes::CircleCutScene::kLooseShift, 0));
    scenes::drawCuttingStrokes(strokes, kStrokes);
    for (int i = 0; i < 3; ++i)
        rig.feed(strokes, true);
    EXPECT_EQ(rig.detector->cutActivity, 0);
    EXPECT_TRUE(rig.detector->napkinLoose);
}

// A circle touching the top edge: every rectangle derived from it (the
// reference blanking, the search bands, the target plus its margins) reaches
// outside the frame and must be clipped.
TEST(CutTracking, CircleAtTheTopEdgeIsFollowedToTheEnd) {
    const cv::Point centre(427, 81);
    CircleRig rig(2);
    cv::Mat ring = napkinFrame();
    scenes::drawMarkedCircle(ring, centre, 80);
    ASSERT_NO_THROW(calibrate(rig, ring));
    EXPECT_EQ(rig.detector->targetRect(), cv::Rect(350, 4, 155, 155));
    rig.lengthenRun();
    rig.feed(ring, true, {230, 250});
    cv::Mat strokes = ring.clone();
    scenes::drawCuttingStrokes(strokes, {90, 200});
    for (int i = 0; i < 7; ++i)
        ASSERT_NO_THROW(rig.feed(strokes, true, {230, 250}));
    EXPECT_EQ(rig.detector->cutDone, 1);
    cv::Mat cut = napkinFrame();
    scenes::drawHole(cut, centre, 80, 1.0);
    scenes::drawCutPiece(cut, {680, 90}, 80, 1.0);
    for (int i = 0; i < 41; ++i)
        ASSERT_NO_THROW(rig.feed(cut, false));
    EXPECT_NEAR(rig.detector->pieceHistory[0].x, 680, 8);
    EXPECT_GT(rig.detector->precision, 0.9f);
    EXPECT_FALSE(rig.detector->napkinLoose);
}

// A source that changes its frame size mid-run cannot be compared with the
// calibration picture: such frames are skipped, not thrown on.
TEST(CutTracking, FrameOfAnotherSizeIsSkipped) {
    CircleRig rig(2);
    calibrate(rig, ringFrame());
    rig.lengthenRun();
    rig.feed(ringFrame(), true);
    const cv::Mat small(360, 640, CV_8UC3, CircleColours::napkin());
    ASSERT_NO_THROW(rig.feed(small, true));
    EXPECT_EQ(rig.detector->goneVotes.size(), 1u);
    rig.feed(strokeFrame(), true);
    EXPECT_EQ(rig.detector->cutActivity, 4);
    EXPECT_EQ(rig.detector->goneVotes.size(), 2u);
}

}  // namespace
