// The peg axes: the row scan and its point filter, the fill from neighbours,
// the agreement within a side, the base homography, and what a peg hidden in
// a later detection keeps.
#include "peg_rig.h"

#include "detectors/peg/peg_axis_lines.h"

#include <opencv2/imgproc.hpp>

namespace {

using vc::LineEquation;

LineEquation upright(float x) { return {2, 0.0f, x}; }
LineEquation leaning(float k, cv::Point top) { return {2, k, top.x - k * top.y}; }

vc::PegPoints modelTops() {
    // The checked layout's tops: any points of the right sides will do.
    scenes::PegBoard board;
    vc::PegPoints tops;
    for (int i = 0; i < 12; ++i)
        tops[static_cast<size_t>(i)] = board.pegTop(i);
    return tops;
}

std::vector<int> xs(const std::vector<cv::Point>& p) {
    std::vector<int> out;
    for (const cv::Point& q : p)
        out.push_back(q.x);
    return out;
}

std::vector<cv::Point> column(std::vector<int> x) {
    std::vector<cv::Point> p;
    for (size_t i = 0; i < x.size(); ++i)
        p.emplace_back(x[i], static_cast<int>(i));
    return p;
}

TEST(AxisPointFilter, DropsAJumpAwayFromTheMean) {
    auto p = column({100, 101, 100, 112, 101, 100, 101});
    vc::filterAxisPoints(p);
    EXPECT_EQ(xs(p), (std::vector<int>{100, 101, 100, -1, 101, 100, 101}));
}

TEST(AxisPointFilter, AJumpBackTowardsTheMeanDropsEverythingBefore) {
    // The first stretch lies far from the mean of the scan: when the points
    // come back to the mean, the stretch before them goes.
    auto p = column({130, 131, 130, 100, 101, 100, 101, 100, 100, 101});
    vc::filterAxisPoints(p);
    EXPECT_EQ(xs(p), (std::vector<int>{-1, -1, -1, 100, 101, 100, 101, 100, 100, 101}));
}

TEST(AxisPointFilter, FewerThanTwoValidPointsStayAsTheyAre) {
    auto p = column({-1, 140, -1});
    vc::filterAxisPoints(p);
    EXPECT_EQ(xs(p), (std::vector<int>{-1, 140, -1}));
}

// A bar whose axis passes through `top` and runs `height` px down from it,
// leaning by the angle; `above` px of it reach above the top, so that the
// rows below the top cut it whole.
cv::Mat barImage(cv::Point top, double leanDeg, int height, int width = 14, int above = 0) {
    cv::Mat m(480, 854, CV_8UC1, cv::Scalar(0));
    const double a = leanDeg * CV_PI / 180.0;
    const cv::Point2f dir(static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)));
    const cv::Point2f n(dir.y, -dir.x);
    const cv::Point2f t = cv::Point2f(static_cast<float>(top.x), static_cast<float>(top.y)) -
                          dir * static_cast<float>(above);
    height += above;
    const float hw = width / 2.0f;
    std::vector<cv::Point> poly = {t - n * hw, t + n * hw,
                                   t + n * hw + dir * static_cast<float>(height),
                                   t - n * hw + dir * static_cast<float>(height)};
    cv::fillConvexPoly(m, poly, cv::Scalar(255));
    return m;
}

TEST(PegAxisFit, UprightPegGivesAVerticalLineThroughItsMiddle) {
    for (const cv::Point top : {cv::Point(200, 100), cv::Point(600, 100)}) {
        LineEquation line;
        ASSERT_TRUE(vc::fitPegAxis(barImage(top, 0.0, 68), 68, top, line)) << top;
        EXPECT_EQ(line.kind, 2);
        EXPECT_NEAR(line.k, 0.0f, 1e-4);
        EXPECT_NEAR(line.b, top.x, 1.0);
    }
}

TEST(PegAxisFit, LeaningPegFollowsItsSlope) {
    const cv::Point top(300, 100);
    LineEquation line;
    ASSERT_TRUE(vc::fitPegAxis(barImage(top, 20.0, 80), 80, top, line));
    EXPECT_NEAR(line.k, std::tan(20.0 * CV_PI / 180.0), 0.05);
}

TEST(PegAxisFit, NoLineForAStubOrATooSteepAxis) {
    const cv::Point top(300, 100);
    LineEquation line;
    // Seven rows (0 to 6) are not enough for a line; eight are.
    EXPECT_FALSE(vc::fitPegAxis(barImage(top, 0.0, 6), 68, top, line));
    EXPECT_TRUE(vc::fitPegAxis(barImage(top, 0.0, 7), 68, top, line));
    // Over a short peg (20 rows) the scan window holds a steep axis: 40
    // degrees from the vertical fits, 56 degrees (k = 1.48) is beyond the
    // slope limit of 1.1.
    EXPECT_TRUE(vc::fitPegAxis(barImage(top, 40.0, 40, 14, 20), 20, top, line));
    EXPECT_NEAR(line.k, std::tan(40.0 * CV_PI / 180.0), 0.1);
    EXPECT_FALSE(vc::fitPegAxis(barImage(top, 56.0, 40, 14, 20), 20, top, line));
    // A run wider than 7% of the height is no peg.
    EXPECT_FALSE(vc::fitPegAxis(barImage(top, 0.0, 68, 40), 68, top, line));
    // Nothing at all.
    EXPECT_FALSE(vc::fitPegAxis(cv::Mat(480, 854, CV_8UC1, cv::Scalar(0)), 68, top, line));
}

TEST(PegAxisFit, ScanStopsWhereAnObjectHidesThePeg) {
    // 24 rows of peg, then the object (no peg pixels), then the peg again
    // further down, shifted: only the visible top counts.
    const cv::Point top(400, 100);
    cv::Mat m = barImage(top, 0.0, 24);
    cv::rectangle(m, cv::Point(410, 150), cv::Point(423, 170), cv::Scalar(255), cv::FILLED);
    LineEquation line;
    ASSERT_TRUE(vc::fitPegAxis(m, 68, top, line));
    EXPECT_NEAR(line.k, 0.0f, 1e-4);
    EXPECT_NEAR(line.b, 400.0, 1.0);
}

TEST(PegLineFill, MissingPegTakesTheFirstNeighbourOfItsTableRow) {
    const vc::PegPoints tops = modelTops();
    struct Case {
        bool mirrored;
        int lender;  // the first neighbour of peg 2 with a line
    };
    for (const Case c : {Case{false, 1}, Case{true, 3}}) {
        vc::PegLines lines;
        lines.fill(vc::noPegLine());
        // Peg 2's direct row starts 1, 0, 5; its mirrored row 3, 0, 1.
        lines[1] = leaning(0.10f, tops[1]);
        lines[3] = leaning(0.20f, tops[3]);
        vc::fillMissingPegLines(lines, tops, c.mirrored);
        const float k = c.lender == 1 ? 0.10f : 0.20f;
        EXPECT_EQ(lines[2].kind, 2);
        EXPECT_FLOAT_EQ(lines[2].k, k);
        // Through peg 2's own top.
        EXPECT_NEAR(vc::lineXAtY(lines[2], static_cast<float>(tops[2].y)), tops[2].x, 1e-3);
        // A filled line lends itself on: every peg of side 1 has one now.
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(vc::hasLine(lines[static_cast<size_t>(i)])) << i;
        // Side 2 had no line to lend.
        for (int i = 6; i < 12; ++i)
            EXPECT_FALSE(vc::hasLine(lines[static_cast<size_t>(i)])) << i;
    }
}

TEST(PegLineHarmony, UprightPegsAgreeAndCorrectTheOddOne) {
    // Exactly upright pegs have k = 0: they must still count as agreeing.
    const vc::PegPoints tops = modelTops();
    vc::PegLines lines;
    lines.fill(vc::noPegLine());
    for (int i = 0; i < 5; ++i)
        lines[static_cast<size_t>(i)] = upright(static_cast<float>(tops[static_cast<size_t>(i)].x));
    lines[5] = leaning(0.3f, tops[5]);
    vc::harmonisePegLines(1, lines, tops);
    EXPECT_FLOAT_EQ(lines[5].k, 0.0f);
    EXPECT_FLOAT_EQ(lines[5].b, static_cast<float>(tops[5].x));
}

TEST(PegLineHarmony, FourAgreeingLinesOverrideTwoThatDiffer) {
    const vc::PegPoints tops = modelTops();
    vc::PegLines lines;
    lines.fill(vc::noPegLine());
    const float ks[6] = {0.10f, 0.11f, 0.12f, 0.105f, 0.5f, -0.2f};
    for (size_t i = 6; i < 12; ++i)
        lines[i] = leaning(ks[i - 6], tops[i]);
    vc::harmonisePegLines(2, lines, tops);
    for (size_t i = 6; i < 10; ++i)
        EXPECT_FLOAT_EQ(lines[i].k, ks[i - 6]) << i;
    // Both odd lines take the reference slope (the first of the agreeing
    // four) through their own tops.
    for (size_t i = 10; i < 12; ++i) {
        EXPECT_FLOAT_EQ(lines[i].k, 0.10f) << i;
        EXPECT_NEAR(vc::lineXAtY(lines[i], static_cast<float>(tops[i].y)), tops[i].x, 1e-3);
    }
}

TEST(PegLineHarmony, NoChangeWithoutFourInAgreement) {
    const vc::PegPoints tops = modelTops();
    vc::PegLines lines;
    lines.fill(vc::noPegLine());
    const float ks[6] = {0.10f, 0.11f, 0.12f, 0.5f, -0.2f, 0.9f};
    for (size_t i = 0; i < 6; ++i)
        lines[i] = leaning(ks[i], tops[i]);
    const vc::PegLines before = lines;
    vc::harmonisePegLines(1, lines, tops);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(lines[i].k, before[i].k) << i;
    // A side without any line keeps none.
    vc::harmonisePegLines(2, lines, tops);
    for (size_t i = 6; i < 12; ++i)
        EXPECT_FALSE(vc::hasLine(lines[i]));
}

TEST(BaseHomography, NeedsFourFeet) {
    const vc::PegPoints tops = modelTops();
    vc::PegPoints bases;
    bases.fill(cv::Point(-1, -1));
    for (size_t i = 0; i < 3; ++i)
        bases[i] = tops[i] + cv::Point(0, 68);
    cv::Matx33d h = cv::Matx33d::eye();
    EXPECT_FALSE(vc::fitBaseHomography(bases, h));
    EXPECT_EQ(h, cv::Matx33d::eye());

    // One side alone is enough, and maps the model onto the feet.
    for (size_t i = 0; i < 6; ++i)
        bases[i] = tops[i] + cv::Point(0, 68);
    ASSERT_TRUE(vc::fitBaseHomography(bases, h));
    for (size_t i = 0; i < 6; ++i) {
        const cv::Point p = vc::projectModelPoint(h, vc::kPegModel[i]);
        EXPECT_LE(cv::norm(p - bases[i]), 1.0) << i;
    }
}

// The checked board with the top of peg 4 (above its object) painted over
// with the board's surface: no blob, no axis of its own.
cv::Mat boardWithPeg4Hidden() {
    cv::Mat f = scenes::PegScene().render();
    const cv::Point top = scenes::PegBoard().pegTop(4);
    cv::rectangle(f, cv::Point(top.x - 8, top.y - 2), cv::Point(top.x + 7, top.y + 23),
                  scenes::PegColours::surface(), cv::FILLED);
    return f;
}

TEST(PegLinesOverFrames, HiddenPegKeepsItsRememberedLine) {
    PegRig rig;
    rig.feedMany(scenes::PegScene().render(), 5);
    const LineEquation own = rig.detector.pegLines[4];
    ASSERT_EQ(own.kind, 2);
    rig.feedMany(boardWithPeg4Hidden(), 5);
    ASSERT_EQ(rig.detector.boardCount, 10);
    EXPECT_EQ(rig.detector.pegLines[4].k, own.k);
    EXPECT_EQ(rig.detector.pegLines[4].b, own.b);
}

TEST(PegLinesOverFrames, PegNeverSeenTakesItsNeighboursDirection) {
    PegRig rig;
    rig.feedMany(boardWithPeg4Hidden(), 3);
    ASSERT_EQ(rig.detector.boardCount, 3);
    const LineEquation& l = rig.detector.pegLines[4];
    const LineEquation& lender = rig.detector.pegLines[3];  // first of peg 4's row
    EXPECT_EQ(l.kind, lender.kind);
    EXPECT_EQ(l.k, lender.k);
    // Through the projected top, not through the lender's.
    const cv::Point top = rig.detector.pegPosition(4);
    EXPECT_NEAR(vc::lineXAtY(l, static_cast<float>(top.y)), top.x, 1e-3);
    EXPECT_EQ(rig.detector.pegBases[4].y, top.y + rig.detector.pegHeight);
}

}  // namespace
