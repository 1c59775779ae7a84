// Strip, slit, slit column, target line and work region located on drawn
// pads, against the truth they were drawn from; and masks that give the
// localisation nothing sensible to find.
#include "suture_rig.h"

#include "detectors/suture/pad_layout.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <ostream>

namespace {

using scenes::SuturePad;

struct PadCase {
    const char* name;
    double scale;
    cv::Point offset;
    double gradient;
    double noise;
};

void PrintTo(const PadCase& c, std::ostream* os) { *os << c.name; }

void expectNear(const cv::Rect& got, const cv::Rect& want, int tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what << " " << got << " vs " << want;
    EXPECT_NEAR(got.y, want.y, tolerance) << what << " " << got << " vs " << want;
    EXPECT_NEAR(got.width, want.width, tolerance) << what << " " << got << " vs " << want;
    EXPECT_NEAR(got.height, want.height, tolerance) << what << " " << got << " vs " << want;
}

class PadLayoutOnDrawnPads : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadLayoutOnDrawnPads, MatchesTheDrawnPad) {
    const PadCase& c = GetParam();
    const SuturePad pad = SuturePad::reference(c.scale, c.offset);
    scenes::PadStyle style;
    style.gradient = c.gradient;
    const cv::Mat frame = scenes::padScene(pad, style, c.noise).render();

    IntraRig rig;
    // Twenty agreeing pad boxes: the twentieth frame (index 19) calibrates.
    for (int i = 0; i < 19; ++i)
        rig.feed(frame);
    ASSERT_FALSE(rig.detector->calibrated);
    rig.feed(frame);
    ASSERT_TRUE(rig.detector->calibrated);

    const vc::DetectIntracorporealSuture& d = *rig.detector;
    const cv::Rect box = d.padBoxes[0];
    // The quarter-size search puts the box on multiples of 4 px.
    expectNear(box, pad.pad, 4, "pad box");
    expectNear(d.stripRect, pad.strip, 2, "strip");
    expectNear(d.slitRect + box.tl(), pad.slit, 2, "slit");
    EXPECT_GE(box.x + d.slitColumn, pad.slit.x);
    EXPECT_LT(box.x + d.slitColumn, pad.slit.x + pad.slit.width);
    EXPECT_EQ(d.slitLine.kind, 1);
    for (const cv::Point& p : d.targetLine)
        EXPECT_NEAR(p.y, pad.targetRow(), 2) << p;
    EXPECT_NEAR(d.targetLine[0].x, pad.slit.x, 2);
    EXPECT_NEAR(d.targetLine[1].x, pad.slit.x + pad.slit.width, 2);
    expectNear(d.workRoi, pad.workRegion(), 3, "work region");
}

// Sizes keep the slit at least 20 px wide: narrower, its top edge no longer
// shows in the row-count differences.
INSTANTIATE_TEST_SUITE_P(
    Pads, PadLayoutOnDrawnPads,
    ::testing::Values(PadCase{"reference", 1.0, {0, 0}, 0.0, 0.0},
                      PadCase{"up and left", 1.0, {-100, -60}, 0.0, 0.0},
                      PadCase{"down and right", 1.0, {90, 30}, 0.0, 0.0},
                      PadCase{"off the quarter grid", 1.0, {3, 2}, 0.0, 0.0},
                      PadCase{"near the left edge", 1.0, {-201, 50}, 0.0, 0.0},
                      PadCase{"smallest", 0.85, {0, 0}, 0.0, 0.0},
                      PadCase{"large", 1.2, {-60, -40}, 0.0, 0.0},
                      PadCase{"light gradient", 1.0, {0, 0}, 20.0, 0.0},
                      PadCase{"mild noise", 1.0, {3, 2}, 0.0, 2.0},
                      PadCase{"small with gradient and noise", 0.9, {90, 30}, 20.0, 2.0},
                      PadCase{"large with gradient and noise", 1.1, {-201, 50}, 20.0, 2.0}),
    caseName);

// The reference pad's frame context with its red mask and pad box.
struct ReferencePad {
    ReferencePad() {
        context.update(scenes::padScene(pad).render());
        context.updateRedMask();
        box = vc::findPadBox(context.redMask);
    }
    SuturePad pad;
    vc::FrameContext context;
    cv::Rect box;
};

TEST(PadLayout, ReferencePadGivesTheDerivedNumbers) {
    const ReferencePad r;
    const vc::FrameContext& context = r.context;
    const cv::Rect box = r.box;
    EXPECT_EQ(box, cv::Rect(276, 140, 300, 196));
    const vc::PadLayout l = vc::locatePadLayout(context.redMask, box, context.gray);
    EXPECT_EQ(l.stripRect, cv::Rect(306, 220, 240, 64));
    EXPECT_EQ(l.slitRect, cv::Rect(138, 50, 24, 120));
    EXPECT_EQ(l.slitColumn, 161);
    EXPECT_EQ(l.targetLine[0], cv::Point(414, 219));
    EXPECT_EQ(l.targetLine[1], cv::Point(438, 219));
}

// Something not red over 22% of the pad's width above the strip: no row up
// there holds more than 80% red, so the first strip scan finds no band (it
// arms only on the rows below the strip) and the second, at 70%, finds it.
TEST(PadLayout, PartlyCoveredUpperPadFindsTheStripOnTheSecondScan) {
    const SuturePad pad;
    scenes::Scene scene = scenes::padScene(pad);
    cv::Mat frame = scene.render();
    cv::rectangle(frame, cv::Rect(450, 130, 66, 90), scenes::SutureColours::background(),
                  cv::FILLED);
    vc::FrameContext context;
    context.update(frame);
    context.updateRedMask();
    const cv::Rect box = vc::findPadBox(context.redMask);
    ASSERT_EQ(box, cv::Rect(276, 140, 300, 196));
    const vc::PadLayout l = vc::locatePadLayout(context.redMask, box, context.gray);
    expectNear(l.stripRect, pad.strip, 2, "strip");
    // The slit's columns and top as on a bare pad; with the loosest row
    // thresholds its rows end at the strip's lower edge.
    EXPECT_NEAR(box.x + l.slitRect.x, pad.slit.x, 2);
    EXPECT_NEAR(l.slitRect.width, pad.slit.width, 2);
    EXPECT_NEAR(box.y + l.slitRect.y, pad.slit.y, 2);
    EXPECT_NEAR(box.y + l.slitRect.y + l.slitRect.height, pad.strip.y + pad.strip.height, 2);
}

// Masks without a proper pad: nothing may be read outside the arrays or the
// image, and the slit column stays inside the pad box.
TEST(PadLayout, DegenerateMasksStayInsideTheirArrays) {
    const cv::Mat grey(480, 854, CV_8UC1, cv::Scalar(200));
    struct Case {
        const char* what;
        cv::Mat mask;
        cv::Rect box;
    };
    cv::Mat allRed(480, 854, CV_8UC1, cv::Scalar(255));
    cv::Mat noRed(480, 854, CV_8UC1, cv::Scalar(0));
    cv::Mat corner = noRed.clone();
    cv::rectangle(corner, cv::Rect(800, 440, 54, 40), cv::Scalar(255), cv::FILLED);
    const Case cases[] = {
        {"no red at all", noRed, {276, 140, 300, 196}},
        {"all red", allRed, {276, 140, 300, 196}},
        {"box reaching past the frame", corner, {800, 440, 100, 80}},
        {"box starting left of the frame", allRed, {-40, -20, 100, 80}},
        {"a few pixels", allRed, {10, 10, 3, 2}},
        {"one row", allRed, {10, 10, 50, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vc::PadLayout l;
        ASSERT_NO_THROW(l = vc::locatePadLayout(c.mask, c.box, grey));
        EXPECT_GE(l.slitColumn, 0);
        EXPECT_LT(l.slitColumn, c.box.width);
    }
}

TEST(PadLayout, NoBoundaryPointLeavesTheSlitLineUnfoundAndTheTargetAtTheSlitEnd) {
    // A slit that is red in its upper part (a tenth to a fifth of its height
    // below its top): the boundary walk meets no gap in the mask.
    const ReferencePad r;
    const SuturePad& pad = r.pad;
    const vc::FrameContext& context = r.context;
    const cv::Rect box = r.box;
    cv::Mat mask = context.redMask.clone();
    mask(cv::Rect(pad.slit.x, pad.slit.y + 10, pad.slit.width, 20)).setTo(255);
    const vc::PadLayout l = vc::locatePadLayout(mask, box, context.gray);
    EXPECT_EQ(l.slitLine.kind, vc::kNoSlitLine);
    const int end = box.y + l.slitRect.y + l.slitRect.height;
    EXPECT_EQ(l.targetLine[0], cv::Point(box.x + l.slitRect.x, end));
    EXPECT_EQ(l.targetLine[1], cv::Point(box.x + l.slitRect.x + l.slitRect.width, end));
}

TEST(PadEdgeLines, PointAtRowMovesOntoTheBorderAlongTheLine) {
    // x = -0.5 y + 10 leaves the image to the left below row 20.
    const vc::LineEquation steep{2, -0.5f, 10.f};
    EXPECT_EQ(vc::linePointAtRow(100, 50, steep, 10), cv::Point(5, 10));
    EXPECT_EQ(vc::linePointAtRow(100, 50, steep, 40), cv::Point(0, 20));
    // y = 2 x - 150 lies right of column 99 at row 100.
    const vc::LineEquation shallow{1, 2.f, -150.f};
    EXPECT_EQ(vc::linePointAtRow(100, 50, shallow, 100), cv::Point(99, 48));
}

TEST(PadEdgeLines, EdgesFromRedRunsAndNoneWhereThePadStartsAtTheBorder) {
    cv::Mat pad(100, 200, CV_8UC1, cv::Scalar(0));
    // Red from column 12 to 180: a left edge at 12, a right edge at 180.
    pad(cv::Rect(12, 0, 169, 100)).setTo(255);
    vc::LineEquation left, right;
    EXPECT_TRUE(vc::fitPadEdgeLines(pad, left, right));
    ASSERT_EQ(left.kind, 2);
    EXPECT_NEAR(left.k, 0.f, 1e-4);
    EXPECT_NEAR(left.b, 12.f, 1e-3);
    ASSERT_EQ(right.kind, 2);
    EXPECT_NEAR(right.b, 180.f, 1e-3);

    // Red from column 0: no left point, and no line to draw there.
    pad.setTo(0);
    pad(cv::Rect(0, 0, 181, 100)).setTo(255);
    vc::fitPadEdgeLines(pad, left, right);
    EXPECT_NE(left.kind, 1);
    EXPECT_NE(left.kind, 2);
    cv::Mat drawn = pad.clone();
    vc::drawPadEdgeLines(drawn, left, right);
    // Only the right line is drawn: 3 px wide along column 180.
    const cv::Mat changed = drawn != pad;
    EXPECT_GT(cv::countNonZero(changed(cv::Rect(181, 15, 3, 70))), 0);
    EXPECT_EQ(cv::countNonZero(changed) - cv::countNonZero(changed(cv::Rect(178, 0, 6, 100))), 0);
}

}  // namespace
