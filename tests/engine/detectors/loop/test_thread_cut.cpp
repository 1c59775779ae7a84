// The thread-cut test on drawn masks of dark pixels: a thin piece of thread
// at the side of a search region that faces the target, pointing at the
// target's middle, is a cut thread; anything else is not.
#include "loop_rig.h"

#include "detectors/loop/thread_cut.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

using vc::DetectEndoLoop;

// The calibrated target of the drawn scene and its regions.
const cv::Rect kTarget(307, 109, 239, 252);
const cv::Rect kRegionBase(307, 109, 239, 251);  // height down to the dark bottom

struct Stroke {
    cv::Point from, to;
    int thickness;
};

struct CutCase {
    const char* name;
    int region;
    std::vector<Stroke> strokes;
    bool cut;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

cv::Mat darkMask(const std::vector<Stroke>& strokes) {
    cv::Mat m(scenes::kFrameHeight, scenes::kFrameWidth, CV_8UC1, cv::Scalar(0));
    for (const Stroke& s : strokes)
        cv::line(m, s.from, s.to, cv::Scalar(255), s.thickness);
    return m;
}

class ThreadCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(ThreadCut, InRegion) {
    const CutCase& c = GetParam();
    const auto regions =
        DetectEndoLoop::searchRegionsFor(kRegionBase, scenes::kFrameWidth, scenes::kFrameHeight);
    EXPECT_EQ(vc::isThreadCutInRegion(darkMask(c.strokes), regions[c.region], c.region, kTarget),
              c.cut);
}

// The left strip spans x 247-294, the right one 558-605 (both rows
// 109-371), the band below x 247-605, rows 360-419; the target's middle is
// x 390-462, rows 159-310.
const Stroke kLeftTail{{262, 234}, {300, 242}, 3};
const Stroke kRightTail{{600, 236}, {552, 246}, 3};

INSTANTIATE_TEST_SUITE_P(
    , ThreadCut,
    ::testing::Values(
        CutCase{"left_tail", vc::kLeftStrip, {kLeftTail}, true},
        // The left strip takes its first accepted piece without a second look.
        CutCase{"left_tail_and_other_piece",
                vc::kLeftStrip,
                {kLeftTail, {{255, 330}, {262, 368}, 2}},
                true},
        // Lying flat: the side tests of a slope of 0 are left out, the
        // crossing of the target's left side still counts.
        CutCase{"left_tail_horizontal", vc::kLeftStrip, {{{262, 250}, {300, 250}, 3}}, true},
        CutCase{"right_tail", vc::kRightStrip, {kRightTail}, true},
        // Two thin pieces in the tail's columns: the narrowed second pass
        // still sees both.
        CutCase{"right_tail_and_other_piece",
                vc::kRightStrip,
                {kRightTail, {{590, 300}, {592, 345}, 2}},
                false},
        CutCase{"below_tail", vc::kBandBelow, {{{470, 400}, {450, 358}, 3}}, true},
        CutCase{"tail_missing_the_target", vc::kLeftStrip, {{{262, 150}, {300, 130}, 3}}, false},
        CutCase{
            "tail_away_from_the_target_side", vc::kLeftStrip, {{{240, 234}, {275, 242}, 3}}, false},
        CutCase{"piece_too_thick", vc::kLeftStrip, {{{248, 236}, {300, 247}, 6}}, false},
        CutCase{"piece_too_short", vc::kLeftStrip, {{{280, 237}, {300, 241}, 3}}, false},
        // An instrument across the strip hides the tail drawn above it.
        CutCase{"wide_blob_across_the_strip",
                vc::kLeftStrip,
                {kLeftTail, {{240, 290}, {300, 290}, 20}},
                false},
        CutCase{"empty_region", vc::kBandAbove, {}, false}),
    NamedCase());

// A target near the frame's right edge puts the right strip partly or wholly
// outside the frame: the test looks at what is inside and never reads beyond.
TEST(ThreadCutRegion, RegionsLeavingTheFrame) {
    const cv::Rect target(560, 109, 239, 252);
    cv::Rect base = target;
    base.height = 251;
    const auto regions =
        DetectEndoLoop::searchRegionsFor(base, scenes::kFrameWidth, scenes::kFrameHeight);
    const cv::Rect right = regions[vc::kRightStrip];
    ASSERT_GT(right.x + right.width, scenes::kFrameWidth);
    const cv::Mat tail = darkMask({{{850, 236}, {806, 246}, 3}});
    EXPECT_TRUE(vc::isThreadCutInRegion(tail, right, vc::kRightStrip, target));

    const cv::Rect outside(scenes::kFrameWidth + 10, 100, 48, 200);
    EXPECT_FALSE(vc::isThreadCutInRegion(tail, outside, vc::kRightStrip, target));
    EXPECT_FALSE(vc::isThreadCutInRegion(tail, cv::Rect(300, -80, 48, 60), vc::kLeftStrip, target));
}

// The band along a piece too short for inner columns holds nothing thick;
// one along a thick stroke is not thin.
TEST(ThreadCutRegion, BandThinness) {
    cv::Mat image(100, 100, CV_8UC1, cv::Scalar(0));
    cv::line(image, {20, 50}, {80, 50}, cv::Scalar(255), 12);
    // A band two columns wide: dividing by its inner width would divide by 0.
    EXPECT_TRUE(vc::isPieceBandThin(cv::RotatedRect({50, 50}, {2.f, 1.f}, 0.f), image, 0.3f));
    EXPECT_FALSE(vc::isPieceBandThin(cv::RotatedRect({50, 50}, {60.f, 12.f}, 0.f), image, 0.3f));

    cv::Mat thin(100, 100, CV_8UC1, cv::Scalar(0));
    cv::line(thin, {20, 50}, {80, 50}, cv::Scalar(255), 3);
    EXPECT_TRUE(vc::isPieceBandThin(cv::RotatedRect({50, 50}, {60.f, 3.f}, 0.f), thin, 0.3f));
}

}  // namespace
