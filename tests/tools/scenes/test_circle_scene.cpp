// The cutting storyboard draws what its script says, frame by frame.
#include "scenes/circle_scene.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

// Mean of the three channels, rounded down. The tests take a value below 60 as something dark
// drawn at that pixel; the plain surfaces they probe are far brighter.
int grey(const cv::Mat& frame, cv::Point p) {
    const cv::Vec3b v = frame.at<cv::Vec3b>(p);
    return (v[0] + v[1] + v[2]) / 3;
}

// Which parts of the drawing are expected to be visible at one frame number.
struct PhaseCase {
    int frame;
    bool ring, instrument, strokes, hole;
};

TEST(CircleCutScene, OneCircleStoryboardPhases) {
    scenes::CircleCutScene scene{scenes::CircleCutScript{}};
    const cv::Point centre = scene.cutCentre();
    const cv::Point onRing = centre + cv::Point(scene.radius(), 0);
    const cv::Point onStroke(111, 297);  // middle of the first stroke from (90, 318)
    const cv::Point onShaft(150, 370);   // inside the shaft, 80 px behind the tip
    const cv::Point onPiece = scene.pieceCentre() + cv::Point(scene.radius() - 1, 0);
    // The frames sit on both sides of each change: the instrument appears between 29 and 30, ring
    // and strokes give way to the hole between 880 and 881, and the instrument leaves between 899
    // and 900.
    const PhaseCase cases[] = {{0, true, false, false, false},  {29, true, false, false, false},
                               {30, true, true, false, false},  {850, true, true, true, false},
                               {880, true, true, true, false},  {881, false, true, false, true},
                               {899, false, true, false, true}, {900, false, false, false, true}};
    for (const PhaseCase& c : cases) {
        const cv::Mat f = scene.frame(c.frame);
        ASSERT_EQ(f.size(), cv::Size(scenes::kFrameWidth, scenes::kFrameHeight));
        EXPECT_EQ(grey(f, onRing) < 60, c.ring || c.hole) << c.frame;  // remnant on the hole's edge
        // The centre is undrawn in every phase, so exact greys can be compared: 200 while the
        // material is there, 170 once it is cut out.
        EXPECT_EQ(grey(f, centre), c.hole ? 170 : 200) << c.frame;
        EXPECT_EQ(grey(f, onShaft) < 60, c.instrument) << c.frame;
        EXPECT_EQ(grey(f, onStroke) < 60, c.strokes) << c.frame;
        EXPECT_EQ(grey(f, onPiece) < 60, c.hole) << c.frame;
    }
}

TEST(CircleCutScene, LooseNapkinSlidesAndTwoCirclesKeepTheirPlaces) {
    scenes::CircleCutScript s;
    s.task = 6;
    s.looseFrom = 100;
    scenes::CircleCutScene scene(s);
    EXPECT_EQ(scene.cutCentre(), cv::Point(370, 130));
    EXPECT_EQ(scene.radius(), 55);
    // Frame 99 is the last one before looseFrom, and frame 100 the first with the shift. Each ring
    // must be gone from its old place and found again kLooseShift pixels to the side, so a copy
    // left behind also fails.
    const cv::Mat before = scene.frame(99);
    const cv::Mat after = scene.frame(100);
    for (const cv::Point c : {cv::Point(370, 130), cv::Point(480, 330)}) {
        const cv::Point onRing = c + cv::Point(55, 0);
        const cv::Point shifted = onRing + cv::Point(scenes::CircleCutScene::kLooseShift, 0);
        EXPECT_LT(grey(before, onRing), 60);
        EXPECT_GT(grey(after, onRing), 190);
        EXPECT_LT(grey(after, shifted), 60);
    }
}

TEST(CircleCutScene, MarkArcLeavesItsShareOfTheCircle) {
    for (const double share : {1.0, 0.75, 0.5}) {
        cv::Mat f(200, 200, CV_8UC3, scenes::CircleColours::napkin());
        scenes::drawMarkArc(f, {100, 100}, 60, share, 2);
        int inked = 0;
        for (int deg = 0; deg < 360; ++deg) {
            const double a = deg * CV_PI / 180.0;
            const cv::Point p(100 + cvRound(60 * std::cos(a)), 100 + cvRound(60 * std::sin(a)));
            // One probe per degree makes the count a share of 360: for 0.75 about 270 probes must
            // be inked, and the tolerance of 0.02 allows roughly 7 degrees for the ends of the
            // arc.
            inked += grey(f, p) < 60 ? 1 : 0;
        }
        EXPECT_NEAR(inked / 360.0, share, 0.02) << share;
        // The missing stretch is centred on the lower left (135 degrees).
        if (share < 1.0) {
            // 42 is 60 times the cosine of 45 degrees, rounded. Image y grows downwards, so minus
            // x and plus y is the lower left.
            EXPECT_GT(grey(f, {100 - 42, 100 + 42}), 190);
        }
    }
}

}  // namespace
