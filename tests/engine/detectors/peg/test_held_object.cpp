// The object that is not on a peg: lying beside the board, or moving in the
// jaws of an instrument over it; objects recorded as lost, and the sizes the
// search accepts.
#include "peg_rig.h"

#include <opencv2/imgproc.hpp>

namespace {

using scenes::PegObject;

// The checked board with the A object of peg 2 taken off, so that the
// search runs, and the board locked.
struct HeldRig : PegRig {
    HeldRig() {
        scene.load[2] = PegObject::None;
        feedMany(scene.render(), 20);
        EXPECT_TRUE(detector.boardLocked());
    }

    cv::Mat frameWith(const std::vector<scenes::LooseObject>& loose,
                      const std::vector<scenes::Instrument>& tools = {}) const {
        scenes::PegScene s = scene;
        s.loose = loose;
        s.instruments = tools;
        return s.render();
    }

    scenes::PegScene scene;
};

scenes::LooseObject lying(cv::Point2f centre, PegObject colour = PegObject::A) {
    scenes::LooseObject o;
    o.centre = centre;
    o.colour = colour;
    return o;
}

void expectNear(const cv::Rect& found, const cv::Rect& drawn) {
    // One dilation and the quarter size: within a few pixels of the drawing.
    EXPECT_NEAR(found.x, drawn.x, 8);
    EXPECT_NEAR(found.y, drawn.y, 8);
    EXPECT_NEAR(found.width, drawn.width, 12);
    EXPECT_NEAR(found.height, drawn.height, 12);
}

TEST(HeldObject, LyingBesideTheBoardIsFoundWithoutAnInstrument) {
    for (const cv::Point2f centre : {cv::Point2f(60.f, 250.f), cv::Point2f(790.f, 300.f)}) {
        HeldRig rig;
        const scenes::LooseObject o = lying(centre);
        rig.feedMany(rig.frameWith({o}), 2);
        EXPECT_TRUE(rig.detector.heldObjectFound) << centre;
        expectNear(rig.detector.heldObjectRect, o.rect());
    }
}

TEST(HeldObject, LyingStillOverTheBoardIsNotFound) {
    HeldRig rig;
    rig.feedMany(rig.frameWith({lying({420.f, 250.f})}), 3);
    EXPECT_FALSE(rig.detector.heldObjectFound);
}

TEST(HeldObject, NothingIsSoughtWhileAllSixObjectsAreOnPegs) {
    PegRig rig;
    scenes::PegScene scene;
    scene.loose = {lying({60.f, 250.f})};
    rig.feedMany(scene.render(), 21);
    EXPECT_FALSE(rig.detector.heldObjectFound);
}

TEST(HeldObject, NothingBeforeTheFirstMotionImage) {
    // The motion image exists from the ninth frame on.
    PegRig rig;
    scenes::PegScene scene;
    scene.load[2] = PegObject::None;
    scene.loose = {lying({60.f, 250.f})};
    const cv::Mat f = scene.render();
    for (int i = 0; i < 8; ++i) {
        rig.feed(f);
        EXPECT_FALSE(rig.detector.heldObjectFound) << "frame " << i;
    }
    rig.feed(f);
    EXPECT_TRUE(rig.detector.heldObjectFound);
}

TEST(HeldObject, ObjectsOfTheWrongSizeAreNotFound) {
    HeldRig rig;
    scenes::LooseObject small = lying({60.f, 250.f});
    small.size = {44.f, 60.f};  // the size of an object on a peg
    scenes::LooseObject huge = lying({60.f, 250.f});
    huge.size = {100.f, 300.f};
    for (const auto& o : {small, huge}) {
        rig.feedMany(rig.frameWith({o}), 2);
        EXPECT_FALSE(rig.detector.heldObjectFound) << o.size;
    }
}

TEST(HeldObject, RecordedFallIsNoLongerReported) {
    HeldRig rig;
    const scenes::LooseObject o = lying({60.f, 250.f});
    rig.feed(rig.frameWith({o}));
    ASSERT_TRUE(rig.detector.heldObjectFound);
    rig.detector.fallRects.push_back(rig.detector.heldObjectRect);
    rig.detector.fallCount = 1;
    rig.feed(rig.frameWith({o}));
    EXPECT_FALSE(rig.detector.heldObjectFound);
    // Another object elsewhere is still found.
    const scenes::LooseObject other = lying({790.f, 300.f}, PegObject::B);
    rig.feed(rig.frameWith({o, other}));
    EXPECT_TRUE(rig.detector.heldObjectFound);
    expectNear(rig.detector.heldObjectRect, other.rect());
}

// The right instrument carries the object over the board, swinging it by
// its own width from frame to frame; the left instrument stays aside.
struct Carry {
    scenes::Instrument right;
    scenes::LooseObject object;
    RigTool rightTool() const {
        const cv::Point2f up = right.tip + right.towardsEntry() * 100.f;
        return {cv::Point(cvRound(right.tip.x), cvRound(right.tip.y)),
                cv::Point(cvRound(up.x), cvRound(up.y))};
    }
};

Carry carryAt(cv::Point2f tip) {
    Carry c{scenes::pegRightInstrument(tip), {}};
    c.object = scenes::objectInJaws(c.right, PegObject::A);
    return c;
}

TEST(HeldObject, MovingInTheJawsOverTheBoardIsFoundOnlyWhileMoving) {
    HeldRig rig;
    const scenes::Instrument left = scenes::pegLeftInstrument();
    const RigTool leftTool{{176, 368}, {82, 402}};
    const Carry a = carryAt({400.f, 280.f}), b = carryAt({452.f, 280.f});
    for (int i = 0; i < 6; ++i) {
        const Carry& c = i % 2 ? b : a;
        rig.feed(rig.frameWith({c.object}, {left, c.right}), leftTool, c.rightTool());
        EXPECT_TRUE(rig.detector.heldObjectFound) << "frame " << i;
        expectNear(rig.detector.heldObjectRect, c.object.rect());
    }
    // Held still: no motion, and over the board the still masks do not count.
    rig.feed(rig.frameWith({b.object}, {left, b.right}), leftTool, b.rightTool());
    EXPECT_FALSE(rig.detector.heldObjectFound);
}

TEST(HeldObject, MovingObjectAwayFromEveryJawIsNotFound) {
    HeldRig rig;
    const Carry a = carryAt({400.f, 280.f}), b = carryAt({452.f, 280.f});
    // The instrument that the test reports lies elsewhere.
    const RigTool elsewhere{{650, 420}, {750, 456}};
    for (int i = 0; i < 4; ++i) {
        const Carry& c = i % 2 ? b : a;
        rig.feed(rig.frameWith({c.object}), RigTool(), elsewhere);
        EXPECT_FALSE(rig.detector.heldObjectFound) << "frame " << i;
    }
}

}  // namespace
