// The stitch test of the intracorporeal suture on drawn needle-region images:
// dark strokes crossing the slit, and the strokes that must not count.
#include "suture_rig.h"

#include "detectors/suture/stitch_test.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The reference pad calibrated; its needle region is (306, 180, 240, 128),
// the slit box in it (84, 10, 72, 120) and the test column x = 144.5. The
// strip's top edge is region row 40.
struct StitchBench {
    StitchBench() {
        rig.calibrate(scenes::padScene(scenes::SuturePad()).render());
        region = rig.detector->needleRegion();
    }

    // A prepared region image: bright, with the drawn strokes dark.
    cv::Mat image(const std::function<void(cv::Mat&)>& draw, cv::Size size = {}) const {
        cv::Mat out(size.area() ? size : region.size(), CV_8UC1, cv::Scalar(230));
        draw(out);
        return out;
    }

    IntraRig rig;
    cv::Rect region;
};

void stroke(cv::Mat& m, cv::Point a, cv::Point b, int thickness = 3) {
    cv::line(m, a, b, cv::Scalar(30), thickness, cv::LINE_8);
}

// A dashed horizontal stroke: `gap` px missing every 30 px.
void dashed(cv::Mat& m, int y, int x0, int x1, int gap) {
    for (int x = x0; x < x1; x += 30)
        stroke(m, {x, y}, {std::min(x + 30 - gap, x1), y});
}

struct StitchCase {
    const char* name;
    std::function<void(cv::Mat&)> draw;
    bool stitch;
};

class StitchOnDrawnRegions : public ::testing::TestWithParam<StitchCase> {};

TEST_P(StitchOnDrawnRegions, OneThinCrossingIsAStitch) {
    const StitchCase& c = GetParam();
    StitchBench b;
    const cv::Mat image = b.image(c.draw);
    EXPECT_EQ(b.rig.detector->findStitch(image, 100, b.region), c.stitch);
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, StitchOnDrawnRegions,
    ::testing::Values(
        StitchCase{"one long crossing",
                   [](cv::Mat& m) {
                       stroke(m, {34, 60}, {194, 60});
                   },
                   true},
        StitchCase{"a slanted crossing",
                   [](cv::Mat& m) {
                       stroke(m, {40, 30}, {200, 100});
                   },
                   true},
        StitchCase{"nothing", [](cv::Mat&) {}, false},
        StitchCase{"on the strip's upper edge",
                   [](cv::Mat& m) {
                       stroke(m, {34, 42}, {194, 42});
                   },
                   false},
        StitchCase{"on the strip's lower edge",
                   [](cv::Mat& m) {
                       stroke(m, {34, 110}, {194, 110});
                   },
                   false},
        StitchCase{"too short to cross alone",
                   [](cv::Mat& m) {
                       stroke(m, {110, 60}, {185, 60});
                   },
                   false},
        StitchCase{"two stitches",
                   [](cv::Mat& m) {
                       stroke(m, {34, 60}, {194, 60});
                       stroke(m, {34, 80}, {194, 85});
                   },
                   false},
        StitchCase{"a stitch and a stray thread",
                   [](cv::Mat& m) {
                       stroke(m, {34, 60}, {194, 60});
                       stroke(m, {10, 20}, {60, 120});
                   },
                   false},
        StitchCase{"a stitch and its own tail on the same line",
                   [](cv::Mat& m) {
                       stroke(m, {34, 60}, {194, 60});
                       stroke(m, {198, 60}, {236, 60});
                   },
                   true},
        // The mask is dilated once: 7 px gaps are 5 px in it, 9 px ones 7.
        StitchCase{"dashed with gaps of 7", [](cv::Mat& m) { dashed(m, 60, 34, 214, 7); }, true},
        StitchCase{"dashed with gaps of 9", [](cv::Mat& m) { dashed(m, 60, 34, 214, 9); }, false},
        StitchCase{"a broad dark band",
                   [](cv::Mat& m) {
                       stroke(m, {34, 60}, {194, 60}, 14);
                   },
                   false},
        StitchCase{"two flat pieces either side of the slit",
                   [](cv::Mat& m) {
                       stroke(m, {60, 60}, {82, 60});
                       stroke(m, {100, 61}, {200, 61});
                   },
                   true},
        StitchCase{"a thread bent where it passes the slit",
                   [](cv::Mat& m) {
                       stroke(m, {20, 50}, {144, 70});
                       stroke(m, {144, 70}, {230, 48});
                   },
                   true}),
    caseName);

// The test column lies half the slit box's height (60.5 px) right of the box's
// left side: a box narrower than that never sees a crossing. The box is the
// slit (24 px) widened by a tenth of the region's width on each side.
TEST(StitchTest, SlitBoxMustReachTheTestColumn) {
    StitchBench b;
    struct Case {
        int regionWidth;
        bool stitch;
    };
    for (const Case& c : {Case{240, true}, Case{190, true}, Case{185, false}}) {
        const cv::Rect r(b.region.x, b.region.y, c.regionWidth, b.region.height);
        const cv::Mat image = b.image(
            [&](cv::Mat& m) {
                stroke(m, {10, 60}, {c.regionWidth - 10, 60});
            },
            r.size());
        EXPECT_EQ(b.rig.detector->slitBox(r).width, 24 + 2 * (c.regionWidth / 10));
        EXPECT_EQ(b.rig.detector->findStitch(image, 100, r), c.stitch) << c.regionWidth;
    }
}

TEST(StitchTest, AcceptedCrossingIsRemembered) {
    StitchBench b;
    vc::DetectIntracorporealSuture& d = *b.rig.detector;
    ASSERT_TRUE(d.findStitch(b.image([](cv::Mat& m) {
        stroke(m, {34, 60}, {194, 60});
    }),
                             100, b.region));
    EXPECT_NEAR(d.crossingSegment.y1, 60.f, 1.5f);
    EXPECT_NEAR(d.crossingSegment.y2, 60.f, 1.5f);
    EXPECT_GT(d.crossingSegment.length, 150.f);
    // A lighter stroke is found only at a higher threshold.
    const cv::Mat light = b.image([](cv::Mat& m) {
        cv::line(m, {34, 60}, {194, 60}, cv::Scalar(95), 3, cv::LINE_8);
    });
    EXPECT_FALSE(d.findStitch(light, 90, b.region));
    EXPECT_TRUE(d.findStitch(light, 100, b.region));
}

// A piece between a third and half of the region's width counts only next to
// exactly one instrument tip at the slit: the needle held by one instrument.
TEST(StitchTest, MediumPieceNeedsOneTipAtTheSlit) {
    StitchBench b;
    vc::DetectIntracorporealSuture& d = *b.rig.detector;
    // From the tip at region (140, 90) up to the region's top.
    const cv::Mat image = b.image([](cv::Mat& m) { stroke(m, {140, 90}, {88, 0}); });
    const cv::Point tip = cv::Point(140, 90) + b.region.tl();
    const cv::Point away(100, 400);
    auto withTips = [&](cv::Point left, cv::Point right) {
        b.rig.context.leftTipPath.push_back(left);
        b.rig.context.rightTipPath.push_back(right);
        return d.findStitch(image, 100, b.region);
    };
    EXPECT_FALSE(withTips({-1, -1}, {-1, -1}));
    EXPECT_TRUE(withTips(tip, {-1, -1}));
    EXPECT_TRUE(withTips(away, tip));
    EXPECT_FALSE(withTips(tip, tip - cv::Point(5, 0))) << "two tips at the slit";
    EXPECT_FALSE(withTips(tip - cv::Point(20, 0), away)) << "tip off the piece's line";
}

TEST(CentreLineCoverage, GapsShorterThanSixAreBridged) {
    // Covered columns 0..39 and 44..99 (a gap of 4), or 46..99 (a gap of 6).
    cv::Mat band(20, 100, CV_8UC1, cv::Scalar(0));
    band(cv::Rect(0, 9, 40, 2)).setTo(255);
    band(cv::Rect(44, 9, 56, 2)).setTo(255);
    EXPECT_FLOAT_EQ(vc::centreLineCoverage(band), 0.99f);
    band(cv::Rect(44, 9, 2, 2)).setTo(0);
    EXPECT_FLOAT_EQ(vc::centreLineCoverage(band), (39 + 53) / 100.f);
    // Only rows mid - 3 .. mid + 2 count.
    band.setTo(0);
    band.row(3).setTo(255);
    EXPECT_FLOAT_EQ(vc::centreLineCoverage(band), 0.f);
    band.row(7).setTo(255);
    EXPECT_FLOAT_EQ(vc::centreLineCoverage(band), 0.99f);
    EXPECT_FLOAT_EQ(vc::centreLineCoverage(cv::Mat()), 0.f);
}

TEST(StitchHelpers, DegenerateSegmentsAnswerFalse) {
    cv::Mat mask(128, 240, CV_8UC1, cv::Scalar(0));
    cv::line(mask, {20, 60}, {200, 60}, cv::Scalar(255), 3);
    const vc::LineSegment point = vc::makeSegment(50, 60, 50, 60);
    // A band of no width holds no stroke, whatever lies under it.
    EXPECT_TRUE(vc::warpThinBandAroundSegment(mask, point).empty());
    EXPECT_FALSE(vc::isLongThreadSegment(mask, point));
    EXPECT_FALSE(vc::segmentsConnectOnLine(mask, point, point));
    EXPECT_FALSE(vc::pairArmsAreThreads(mask, point, vc::makeSegment(50, 0, 50, 100)));
    EXPECT_TRUE(vc::isLongThreadSegment(mask, vc::makeSegment(20, 60, 200, 60)));
    // Along the mask's border: not a thread.
    EXPECT_FALSE(vc::isLongThreadSegment(mask, vc::makeSegment(20, 3, 200, 5)));
}

TEST(StitchHelpers, FlatArmsAndTheBoxSides) {
    const cv::Rect box(84, 10, 72, 120);
    // A flat arm whose stretch to the crossing runs through the box: the
    // flat line has no column per row, so only the box's left and right
    // sides can show the crossing.
    const vc::LineSegment flat = vc::makeSegment(20, 60, 60, 60);
    const vc::LineSegment steep = vc::makeSegment(120, 20, 122, 100);
    EXPECT_TRUE(vc::pairArmCrossesBox(flat, steep, box));
    const vc::LineSegment flatAbove = vc::makeSegment(20, 2, 60, 2);
    const vc::LineSegment steepLeft = vc::makeSegment(70, 2, 72, 0);
    EXPECT_FALSE(vc::pairArmCrossesBox(flatAbove, steepLeft, box));
    EXPECT_FALSE(vc::pairArmCrossesBox(flat, vc::makeSegment(20, 70, 60, 70), box)) << "parallel";
    // An end in the top rows moves up the line to the top; a flat line keeps it.
    cv::Mat mask(128, 240, CV_8UC1, cv::Scalar(0));
    cv::line(mask, {20, 4}, {200, 5}, cv::Scalar(255), 3);
    EXPECT_NO_THROW(vc::isLongThreadSegment(mask, vc::makeSegment(20, 4, 200, 5)));
}

TEST(StitchHelpers, JoinsAndOrders) {
    vc::LineSegment joined;
    const vc::LineSegment left = vc::makeSegment(10, 50, 60, 51);
    const vc::LineSegment right = vc::makeSegment(70, 52, 120, 53);
    ASSERT_TRUE(vc::joinCollinearPair(right, left, joined));
    EXPECT_FLOAT_EQ(joined.x1, 10.f);
    EXPECT_FLOAT_EQ(joined.x2, 120.f);
    EXPECT_FALSE(vc::joinCollinearPair(left, vc::makeSegment(70, 62, 120, 63), joined));
    vc::LineSegment a = right, b = left;
    vc::orderSegmentPair(a, b);
    EXPECT_FLOAT_EQ(a.x1, 10.f);
    const vc::LineSegment moved = vc::replaceNearerEnd(left, {5.f, 50.f});
    EXPECT_FLOAT_EQ(moved.x1, 5.f);
    EXPECT_FLOAT_EQ(moved.x2, 60.f);
    EXPECT_NEAR(moved.length, std::hypot(55.f, 1.f), 1e-4);
    EXPECT_NEAR(std::atan(1.0), kPi / 4, 1e-12);
}

}  // namespace
