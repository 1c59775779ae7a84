// The extracorporeal suture's thread line, its knots at the slit centre and
// its completion, on drawn frames and on pieces given by value.
#include "suture_rig.h"

#include "detectors/suture/thread_segments.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

using scenes::SuturePad;

// The reference pad: slit centre (426, 250), slit 120 px high.
struct ThreadFrames {
    ThreadFrames() {
        bare = scenes::padScene(pad).render();
        scenes::Scene t = scenes::padScene(pad);
        // Through the slit centre, leaning right at about 57 degrees, ending
        // above the pad's lower margin.
        t.add(std::make_unique<scenes::ThreadLayer>(std::vector<cv::Point>{{440, 229}, {335, 390}},
                                                    3));
        thread = t.render();
        scenes::Scene k = scenes::padScene(pad);
        k.add(std::make_unique<scenes::KnotLayer>(scenes::Knot{}));
        knot = k.render();
    }
    SuturePad pad;
    cv::Mat bare, thread, knot;
};

const ThreadFrames& threadFrames() {
    static const ThreadFrames f;
    return f;
}

struct ThreadRig : ExtraRig {
    ThreadRig() {
        calibrate(threadFrames().bare);
        EXPECT_TRUE(detector->calibrated);
        // Searches run once no instrument has been seen for a second.
        while (detector->frameTime <= 1.0f)
            feed(threadFrames().bare);
    }
};

TEST(ExtracorporealThread, CounterClimbsToTenAndFallsToMinusOne) {
    ThreadRig rig;
    vc::DetectExtracorporealSuture& d = *rig.detector;
    EXPECT_EQ(d.threadCounter, 0);
    for (int i = 1; i < 10; ++i) {
        rig.feed(threadFrames().thread);
        EXPECT_EQ(d.threadCounter, i);
    }
    EXPECT_FALSE(d.knotArmed);
    rig.feed(threadFrames().thread);
    EXPECT_EQ(d.threadCounter, 10);
    EXPECT_TRUE(d.knotArmed);
    EXPECT_NEAR(d.threadAngle, 56.5, 3.0);
    EXPECT_EQ(d.targetPoint, cv::Point(426, 250));
    for (int i = 0; i < 5; ++i)
        rig.feed(threadFrames().thread);
    EXPECT_EQ(d.threadCounter, 10);
    for (int i = 0; i < 15; ++i)
        rig.feed(threadFrames().bare);
    EXPECT_EQ(d.threadCounter, -1);
    rig.feed(threadFrames().bare);
    EXPECT_EQ(d.threadCounter, -1);
    EXPECT_TRUE(d.knotArmed) << "only a knot disarms";
}

TEST(ExtracorporealThread, NoSearchWhileInstrumentsWereSeenWithinASecond) {
    ThreadRig rig;
    vc::DetectExtracorporealSuture& d = *rig.detector;
    rig.feed(threadFrames().thread, RigTool{{200, 300}, {20, 330}});
    const int counter = d.threadCounter;
    // The detector sees the previous frame's time: the frames up to a second
    // and a frame after the instrument's do not search.
    for (int i = 0; i < 31; ++i)
        rig.feed(threadFrames().thread);
    EXPECT_EQ(d.threadCounter, counter);
    rig.feed(threadFrames().thread);
    EXPECT_EQ(d.threadCounter, counter + 1);
}

vc::ThreadSegment piece(float x, float y, float angle) {
    vc::ThreadSegment t;
    t.cx = x;
    t.cy = y;
    t.angle = angle;
    return t;
}

// A seed and four pieces on the flat line y = 100 (angle 0, so distances to
// the running line are exact), and a sixth piece that may join.
struct GroupCase {
    const char* name;
    vc::ThreadSegment last;
    bool found;
};

class ThreadGroup : public ::testing::TestWithParam<GroupCase> {};

TEST_P(ThreadGroup, SixPiecesNearOneLineMakeTheThread) {
    const GroupCase& c = GetParam();
    std::vector<vc::ThreadSegment> pieces;
    for (int i = 0; i < 5; ++i)
        pieces.push_back(piece(20.f * i, 100.f, 0.f));
    pieces.push_back(c.last);
    float angle = -1.f;
    EXPECT_EQ(vc::findThreadGroup(pieces, {50.f, 100.f}, 60.f, angle), c.found);
    pieces.pop_back();
    EXPECT_FALSE(vc::findThreadGroup(pieces, {50.f, 100.f}, 60.f, angle)) << "seed and four";
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, ThreadGroup,
    ::testing::Values(GroupCase{"on the line", piece(100, 100, 0), true},
                      GroupCase{"14.9 degrees off joins", piece(100, 100, 14.9f), true},
                      GroupCase{"15 degrees off stays out", piece(100, 100, 15.f), false},
                      GroupCase{"25 px off joins", piece(100, 125, 0), true},
                      GroupCase{"25.1 px off stays out", piece(100, 125.1f, 0), false}),
    caseName);

TEST(ExtracorporealThread, GroupMustPassNearTheSlitCentre) {
    std::vector<vc::ThreadSegment> pieces;
    for (int i = 0; i < 6; ++i)
        pieces.push_back(piece(20.f * i, 100.f, 0.f));
    float angle = -1.f;
    EXPECT_TRUE(vc::findThreadGroup(pieces, {50.f, 159.9f}, 60.f, angle));
    EXPECT_FLOAT_EQ(angle, 0.f);
    EXPECT_FALSE(vc::findThreadGroup(pieces, {50.f, 160.f}, 60.f, angle));
}

TEST(ExtracorporealKnots, TipNearTheSlitCentreForSixFrames) {
    ExtraRig rig;
    rig.calibrate(threadFrames().bare);
    vc::DetectExtracorporealSuture& d = *rig.detector;
    // A slit 41 px high: near means less than 20 px from its centre.
    d.slitRect.height = 41;
    d.targetPoint = {400, 250};
    d.threadAngle = 56.f;
    rig.context.leftTip = {400, 270};
    EXPECT_FALSE(d.isTipNearSlit());
    EXPECT_EQ(d.nearCount, 0);
    rig.context.leftTip = {388, 266};  // 20 px
    d.isTipNearSlit();
    EXPECT_EQ(d.nearCount, 0);
    rig.context.leftTip = {400, 269};
    for (int i = 1; i < 6; ++i)
        EXPECT_FALSE(d.isTipNearSlit()) << i;
    EXPECT_TRUE(d.isTipNearSlit());
    // A thread leaning the other way is held by the right instrument.
    d.nearCount = 0;
    d.threadAngle = 120.f;
    d.isTipNearSlit();
    EXPECT_EQ(d.nearCount, 0);
    rig.context.rightTip = {405, 250};
    d.isTipNearSlit();
    EXPECT_EQ(d.nearCount, 1);
}

// Armed by the thread line seen steadily; the left instrument may push the
// knot down at the slit.
struct ArmedRig : ThreadRig {
    ArmedRig() {
        for (int i = 0; i < 12; ++i)
            feed(threadFrames().thread);
        EXPECT_TRUE(detector->knotArmed);
    }
    const RigTool atSlit{{410, 262}, {200, 330}};
};

TEST(ExtracorporealKnots, ArmedKnotNeedsAnInstrumentInViewAtTheSlit) {
    ArmedRig rig;
    vc::DetectExtracorporealSuture& d = *rig.detector;
    const RigTool atSlit = rig.atSlit;
    // The first frame with the instrument: none was seen in the frame before.
    rig.feed(threadFrames().bare, atSlit);
    EXPECT_EQ(d.nearCount, 0);
    for (int i = 0; i < 5; ++i)
        rig.feed(threadFrames().bare, atSlit);
    EXPECT_EQ(d.knotCount, 0);
    EXPECT_EQ(d.nearCount, 5);
    rig.feed(threadFrames().bare, atSlit);
    EXPECT_EQ(d.knotCount, 1);
    EXPECT_TRUE(d.knotFlag);
    EXPECT_FALSE(d.knotArmed);
    EXPECT_EQ(d.threadCounter, 0);
    EXPECT_EQ(d.nearCount, 0);
    // Disarmed: an instrument at the slit counts nothing more.
    for (int i = 0; i < 10; ++i)
        rig.feed(threadFrames().bare, atSlit);
    EXPECT_EQ(d.knotCount, 1);
    EXPECT_EQ(d.nearCount, 0);
}

TEST(ExtracorporealKnots, NoKnotWithoutAnInstrumentInThePreviousFrames) {
    ArmedRig rig;
    vc::DetectExtracorporealSuture& d = *rig.detector;
    const RigTool atSlit = rig.atSlit;
    for (int i = 0; i < 3; ++i)
        rig.feed(threadFrames().bare, atSlit);
    ASSERT_EQ(d.nearCount, 2);
    // 0.2 s pass without an instrument; then it is back at the slit.
    rig.seconds += 0.2f;
    rig.feed(threadFrames().bare);
    rig.feed(threadFrames().bare, atSlit);
    EXPECT_EQ(d.nearCount, 2);
}

TEST(ExtracorporealCompletion, KnotBlobSizeDecidesTheMeasurement) {
    ExtraRig rig;
    rig.calibrate(threadFrames().bare);
    vc::DetectExtracorporealSuture& d = *rig.detector;
    cv::Mat grey;
    cv::cvtColor(threadFrames().bare, grey, cv::COLOR_BGR2GRAY);
    EXPECT_FALSE(d.measureKnotPlacement(d.workRoi, grey));
    EXPECT_FLOAT_EQ(d.placementMm, -1.f);
    // Dark over a fifth of the region: a hand or an instrument, no knot.
    cv::Mat covered = grey.clone();
    covered(cv::Rect(d.workRoi.tl(), cv::Size(d.workRoi.width, d.workRoi.height / 5 + 2)))
        .setTo(30);
    EXPECT_FALSE(d.measureKnotPlacement(d.workRoi, covered));
    cv::cvtColor(threadFrames().knot, grey, cv::COLOR_BGR2GRAY);
    EXPECT_TRUE(d.measureKnotPlacement(d.workRoi, grey));
    EXPECT_NEAR(d.placementMm, threadFrames().pad.placementMm(scenes::Knot{}.centre), 1.0);
    EXPECT_FALSE(d.measureKnotPlacement({900, 600, 50, 50}, grey));
}

TEST(ExtracorporealCompletion, AtMost98NewDarkPixelsBesideThePad) {
    ExtraRig rig;
    rig.calibrate(threadFrames().bare);
    const vc::DetectExtracorporealSuture& d = *rig.detector;
    cv::Mat grey;
    cv::cvtColor(threadFrames().bare, grey, cv::COLOR_BGR2GRAY);
    EXPECT_TRUE(d.matchesReferenceMask(grey));
    grey(cv::Rect(50, 200, 7, 14)).setTo(30);
    EXPECT_TRUE(d.matchesReferenceMask(grey));
    grey.at<uchar>(300, 50) = 30;
    EXPECT_FALSE(d.matchesReferenceMask(grey));
    // New dark pixels on the pad and below it are blanked.
    cv::cvtColor(threadFrames().knot, grey, cv::COLOR_BGR2GRAY);
    grey(cv::Rect(300, 345, 200, 40)).setTo(30);
    EXPECT_TRUE(d.matchesReferenceMask(grey));
}

// After the third knot, the thread line seen steadily and lost again, no
// instrument for a second: each such frame measures and searches once more.
struct CompletionRig : ThreadRig {
    CompletionRig() {
        detector->knotCount = 3;
        detector->knotArmed = true;
    }
};

TEST(ExtracorporealCompletion, DoneWhenTheLineIsStillMissing) {
    CompletionRig rig;
    vc::DetectExtracorporealSuture& d = *rig.detector;
    d.threadCounter = 0;
    rig.feed(threadFrames().knot);
    EXPECT_EQ(d.threadCounter, -1);
    EXPECT_TRUE(d.sutureDone);
    EXPECT_NEAR(d.placementMm, threadFrames().pad.placementMm(scenes::Knot{}.centre), 1.0);
}

TEST(ExtracorporealCompletion, NotDoneWhileTheLineShows) {
    CompletionRig rig;
    vc::DetectExtracorporealSuture& d = *rig.detector;
    scenes::Scene s = scenes::padScene(threadFrames().pad);
    s.add(std::make_unique<scenes::KnotLayer>(scenes::Knot{}));
    s.add(std::make_unique<scenes::ThreadLayer>(std::vector<cv::Point>{{440, 229}, {335, 390}}, 3));
    const cv::Mat withThread = s.render();
    d.threadCounter = -1;
    rig.feed(withThread);
    EXPECT_EQ(d.threadCounter, 1) << "searched twice";
    EXPECT_FALSE(d.sutureDone);
    EXPECT_GE(d.placementMm, 0.f);
}

TEST(ExtracorporealCompletion, NewDarkThingsBesideThePadPostponeIt) {
    CompletionRig rig;
    vc::DetectExtracorporealSuture& d = *rig.detector;
    d.threadCounter = 0;
    cv::Mat cluttered = threadFrames().knot.clone();
    cv::rectangle(cluttered, cv::Rect(40, 200, 30, 30), scenes::SutureColours::ink(), cv::FILLED);
    rig.feed(cluttered);
    EXPECT_EQ(d.threadCounter, -1) << "the first search only";
    EXPECT_FALSE(d.sutureDone);
    EXPECT_FLOAT_EQ(d.placementMm, -1.f);
    rig.feed(threadFrames().bare);
    EXPECT_FALSE(d.sutureDone) << "no knot in the work region";
    rig.feed(threadFrames().knot);
    EXPECT_TRUE(d.sutureDone);
}

TEST(ExtracorporealMask, OwnRedMaskIsTheContextsWorkMask) {
    ExtraRig rig;
    rig.feed(threadFrames().bare);
    const vc::DetectExtracorporealSuture& d = *rig.detector;
    ASSERT_FALSE(d.ownRedMask.empty());
    EXPECT_EQ(d.ownRedMask.data, rig.context.workMask.data);
    EXPECT_EQ(cv::countNonZero(d.ownRedMask != rig.context.redMask), 0);
}

}  // namespace
