#include "vision/frame_context.h"
#include "tracking/tip_edge_search.h"
#include "tracking/tool_tracker.h"
#include "scenes/instrument.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <tuple>

using namespace vc;
using scenes::Instrument;
using scenes::Side;

namespace {

ExerciseFlags flagsFor(int taskType) {
    ExerciseFlags f{};
    switch (taskType) {
    case 1: f[kFlagPegTransfer] = f[kFlagPegTransferSecond] = true; break;
    case 2: f[kFlagCircle] = true; break;
    case 3: f[kFlagEndoLoop] = true; break;
    case 4: f[kFlagExtracorporeal] = true; break;
    case 5: f[kFlagIntracorporeal] = true; break;
    case 6: f[kFlagTwoCircle] = true; break;
    default: break;
    }
    return f;
}

// One tracker over one run, fed the way the detector set feeds it.
struct TrackedRun {
    explicit TrackedRun(int taskType) : tracker(&context, 1, flagsFor(taskType)) {
        if (taskType == 3)
            context.toolMode = 2;
    }

    void frame(const cv::Mat& image) {
        context.update(image);
        context.leftToolFound = context.rightToolFound = false;
        context.leftTip.x = context.rightTip.x = -1;
        tracker.trackTools();
    }

    struct Tip {
        bool ok = false;
        cv::Point tip, up;
        float width = 0.f;
    };
    Tip tip(Side side) const {
        Tip t;
        t.ok = side == Side::Left ? tracker.leftToolTip(t.tip, t.up, t.width)
                                  : tracker.rightToolTip(t.tip, t.up, t.width);
        return t;
    }
    bool shaft(Side side) const {
        ShaftSegment s;
        std::array<LineEquation, 2> lines;
        return side == Side::Left ? tracker.leftToolShaft(s, lines)
                                  : tracker.rightToolShaft(s, lines);
    }

    FrameContext context;
    ToolTracker tracker;
};

// Distance of p from the shaft's axis and how far back along it p lies.
void axisOffsets(const Instrument& ins, cv::Point p, double& across, double& back) {
    const cv::Point2f d = ins.towardsEntry();
    const cv::Point2f v = cv::Point2f(p) - ins.tip;
    back = v.dot(d);
    across = std::abs(v.x * d.y - v.y * d.x);
}

// The edge-guided searches of the cutting tasks and of the knot pusher follow
// the shaft's second edge along a row on the left and its first on the right
// (the lower edge on both sides) and report the tip where that edge meets the
// tip face. The drawn face's corner on that edge:
cv::Point2f guideCorner(const Instrument& ins) {
    const auto c = ins.corners();
    return ins.side == Side::Left ? c[3] : c[0];
}

// Distance of p from the drawn guide edge and how far back along it p lies
// from the tip face.
void guideOffsets(const Instrument& ins, cv::Point p, double& off, double& back) {
    const auto c = ins.corners();
    const cv::Point2f from = guideCorner(ins);
    const cv::Point2f to = ins.side == Side::Left ? c[2] : c[1];
    const cv::Point2f d = (to - from) / static_cast<float>(cv::norm(to - from));
    const cv::Point2f v = cv::Point2f(p) - from;
    back = v.dot(d);
    off = std::abs(v.x * d.y - v.y * d.x);
}

// Tip positions of the left and the right instrument.
struct Placement {
    cv::Point2f left, right;
};
const Placement kPlacements[] = {{{330, 330}, {524, 330}},   // the reference frame
                                 {{300, 250}, {560, 270}},   // high tips, long shafts
                                 {{250, 300}, {600, 320}}};  // tips far apart

using AccuracyCase = std::tuple<int /*task*/, int /*placement*/, double /*angle*/,
                                double /*tip width*/, double /*noise*/>;

class TipAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

}  // namespace

// Both instruments drawn with known tips and widths, from the bottom edge or
// the sides: each tip within 3 px, each width within 15 %, and the second
// point on the shaft's axis further up the shaft. The tasks differ in how
// the edges are walked (the peg transfer walks flat shafts along x).
TEST_P(TipAccuracy, BothTipsAndWidthsMatchTheDrawing) {
    const auto [task, placement, angle, width, noise] = GetParam();
    const Placement& at = kPlacements[placement];
    scenes::Scene scene;
    scene.setNoise(noise, 11);
    // Tapered shafts, as the profile search needs; wider than about 48 px at
    // the border they break up in the tracker's quarter-size mask.
    const double entry = std::min(width * 1.5, 48.0);
    const Instrument left = scenes::makeInstrument(Side::Left, at.left, angle, width, entry);
    const Instrument right = scenes::makeInstrument(Side::Right, at.right, angle, width, entry);
    scenes::addInstrument(scene, left);
    scenes::addInstrument(scene, right);

    TrackedRun run(task);
    run.frame(scene.render());
    EXPECT_EQ(run.context.toolFrameCount, 1);

    for (const Instrument* ins : {&left, &right}) {
        SCOPED_TRACE(ins->side == Side::Left ? "left" : "right");
        EXPECT_TRUE(run.shaft(ins->side));
        const TrackedRun::Tip t = run.tip(ins->side);
        ASSERT_TRUE(t.ok);
        EXPECT_LE(cv::norm(cv::Point2f(t.tip) - ins->tip), 3.0)
            << "tip " << t.tip << " drawn at " << ins->tip;
        EXPECT_NEAR(t.width, width, 0.15 * width);
        double across = 0, back = 0;
        axisOffsets(*ins, t.up, across, back);
        EXPECT_LT(across, 3.0) << "second point " << t.up;
        EXPECT_GT(back, 50.0) << "second point " << t.up;
        const auto& path =
            ins->side == Side::Left ? run.context.leftTipPath : run.context.rightTipPath;
        ASSERT_EQ(path.size(), 1u);
        EXPECT_EQ(path[0], t.tip);
    }
}

INSTANTIATE_TEST_SUITE_P(Shafts, TipAccuracy,
                         ::testing::Combine(::testing::Values(500, 1), ::testing::Values(0, 1, 2),
                                            ::testing::Values(10.0, 20.0, 30.0, 40.0),
                                            ::testing::Values(16.0, 24.0, 32.0, 40.0),
                                            ::testing::Values(0.0, 2.0)));

namespace {

struct PresenceCase {
    const char* name;
    bool left, right;
    double entryWidthLeft;  // equal to the tip width: parallel edges
};

class Presence : public ::testing::TestWithParam<PresenceCase> {};

}  // namespace

// What is absent reads as absent: no shaft, no tip, (-1, -1) in the tip path.
// A shaft whose edges run parallel is found, but it has no tip, so the
// instrument counts as absent in the frame's sample.
TEST_P(Presence, AbsentSidesGiveNoTip) {
    const PresenceCase c = GetParam();
    scenes::Scene scene;
    if (c.left)
        scenes::addInstrument(
            scene, scenes::makeInstrument(Side::Left, {330, 330}, 25, 24, c.entryWidthLeft));
    if (c.right)
        scenes::addInstrument(scene, scenes::makeInstrument(Side::Right, {524, 330}, 25, 24, 36));

    TrackedRun run(500);
    run.frame(scene.render());
    const bool parallelLeft = c.left && c.entryWidthLeft == 24;

    EXPECT_EQ(run.shaft(Side::Left), c.left);
    EXPECT_EQ(run.shaft(Side::Right), c.right);
    EXPECT_EQ(run.tip(Side::Left).ok, c.left && !parallelLeft);
    EXPECT_EQ(run.tip(Side::Right).ok, c.right);
    EXPECT_EQ(run.context.toolFrameCount, c.left || c.right ? 1 : 0);
    EXPECT_EQ(run.context.toolSeen, c.left || c.right ? 1 : 0);
    ASSERT_EQ(run.context.leftTipPath.size(), 1u);
    ASSERT_EQ(run.context.rightTipPath.size(), 1u);
    if (!c.left || parallelLeft) {
        EXPECT_EQ(run.context.leftTipPath[0], cv::Point(-1, -1));
    }
    if (!c.right) {
        EXPECT_EQ(run.context.rightTipPath[0], cv::Point(-1, -1));
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, Presence,
                         ::testing::Values(PresenceCase{"none", false, false, 36},
                                           PresenceCase{"leftOnly", true, false, 36},
                                           PresenceCase{"rightOnly", false, true, 36},
                                           PresenceCase{"parallelLeft", true, true, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct WidthCase {
    const char* name;
    int task;
    int kind;
    float tipWidth;    // what the tip search measured
    float edgeOffset;  // each edge line's distance from the tip
    bool ok;
    float width;
};

class TipWidth : public ::testing::TestWithParam<WidthCase> {};

}  // namespace

// The width a tip query hands out becomes the millimetre scale of the
// paths: a search's "nothing measured" (-1.0), the tracker's start value
// (-10.0) or anything up to 0.5 px must never come out as a width.
TEST_P(TipWidth, OnlyUsableWidthsLeaveTheQuery) {
    const WidthCase c = GetParam();
    TrackedRun run(c.task);
    FrameContext& ctx = run.context;
    ctx.gray = cv::Mat(480, 854, CV_8U, cv::Scalar(190));
    ctx.leftToolFound = true;
    ctx.leftTip = {400, 300};
    ctx.leftUpPoint = {300, 350};
    ctx.leftToolKind = c.kind;
    ctx.leftTipWidth = c.tipWidth;
    ctx.leftEdgeLines = {LineEquation{1, 0.f, 300.f - c.edgeOffset},
                         LineEquation{1, 0.f, 300.f + c.edgeOffset}};

    const TrackedRun::Tip t = run.tip(Side::Left);
    EXPECT_EQ(t.ok, c.ok);
    if (c.ok) {
        EXPECT_FLOAT_EQ(t.width, c.width);
        EXPECT_EQ(t.tip, cv::Point(400, 300));
        EXPECT_EQ(t.up, cv::Point(300, 350));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Queries, TipWidth,
    ::testing::Values(WidthCase{"edgeLines", 500, -1, -10.f, 12.f, true, 24.f},
                      WidthCase{"cuttingNarrowEdgesUseMeasured", 2, -1, 20.f, 1.5f, true, 20.f},
                      WidthCase{"cuttingWideEdgesUseMeasured", 2, -1, 20.f, 200.f, true, 20.f},
                      WidthCase{"cuttingNothingMeasuredKeepsEdges", 2, -1, -1.f, 1.5f, true, 3.f},
                      WidthCase{"cuttingStartValueKeepsEdges", 2, -1, -10.f, 200.f, true, 400.f},
                      WidthCase{"cuttingNoUsableWidth", 2, -1, -1.f, 0.2f, false, 0.f},
                      WidthCase{"knotPusherMeasured", 3, 3, 18.f, 12.f, true, 18.f},
                      WidthCase{"knotPusherZeroWidthUsesEdges", 3, 3, 0.f, 12.f, true, 24.f},
                      WidthCase{"sutureMeasured", 4, -1, 22.f, 0.f, true, 22.f},
                      WidthCase{"sutureStartValue", 4, -1, -10.f, 0.f, false, 0.f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolTracker, ConstructorInitialisesTheToolFields) {
    FrameContext ctx;
    ctx.leftToolKind = 7;
    ctx.rightTipWidth = 3.f;
    ctx.leftTipPath.emplace_back(1, 1);
    ctx.toolFrameCount = 9;
    ToolTracker tracker(&ctx, 1, flagsFor(3));
    EXPECT_EQ(tracker.bottomEntry, 1);
    EXPECT_FALSE(tracker.threadCut);
    EXPECT_FALSE(tracker.kindResetArmed);
    EXPECT_EQ(ctx.toolFrameCount, 0);
    EXPECT_EQ(ctx.leftToolKind, -1);
    EXPECT_EQ(ctx.rightToolKind, -1);
    EXPECT_FLOAT_EQ(ctx.leftTipWidth, -10.f);
    EXPECT_FLOAT_EQ(ctx.rightTipWidth, -10.f);
    EXPECT_TRUE(ctx.leftTipPath.empty());
    EXPECT_EQ(ctx.leftBrightnessCount, 0);
}

// A run of frames keeps one path entry per frame and counts the frames with
// an instrument; the shaft brightness mean follows the dark shaft.
TEST(ToolTracker, SequenceKeepsPathsCountsAndBrightness) {
    scenes::Scene withTools;
    scenes::addInstrument(withTools, scenes::makeInstrument(Side::Left, {330, 330}, 25, 24, 36));
    scenes::addInstrument(withTools, scenes::makeInstrument(Side::Right, {524, 330}, 25, 24, 36));
    const cv::Mat tools = withTools.render();
    const cv::Mat empty = scenes::Scene().render();

    TrackedRun run(500);
    for (int i = 0; i < 12; ++i)
        run.frame(i % 3 == 2 ? empty : tools);

    EXPECT_EQ(run.context.toolFrameCount, 8);
    ASSERT_EQ(run.context.leftTipPath.size(), 12u);
    ASSERT_EQ(run.context.rightTipPath.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        const cv::Point p = run.context.rightTipPath[i];
        if (i % 3 == 2) {
            EXPECT_EQ(p, cv::Point(-1, -1));
        } else {
            EXPECT_LE(cv::norm(cv::Point2f(p) - cv::Point2f(524, 330)), 3.0);
        }
    }
    EXPECT_EQ(run.context.leftBrightnessCount, 8);
    EXPECT_GT(run.context.leftShaftBrightness, 30.f);
    EXPECT_LT(run.context.leftShaftBrightness, 80.f);
}

namespace {

using CuttingCase = std::tuple<int /*placement*/, double /*angle*/, double /*tip width*/,
                               double /*noise*/, double /*shaft grey*/>;
class CuttingTip : public ::testing::TestWithParam<CuttingCase> {};

}  // namespace

// Scissors on the light cloth of the cutting tasks, both sides in one frame,
// from the bottom edge or the sides: the search runs along the shaft's guide
// edge and reports the tip where that edge meets the tip face, on the left
// and on the right alike, with the second point further up the same edge;
// the width is the dark blob's. Flat, wide shafts through a side border are
// the hard case: their far edge leaves the border high above the guide edge,
// and the row scans near the tip run onto the tip face.
TEST_P(CuttingTip, BothTipsAtTheGuideEdgeCornerOfTheFace) {
    const auto [placement, angle, width, noise, grey] = GetParam();
    const Placement& at = kPlacements[placement];
    scenes::Scene scene;
    scene.setNoise(noise, 7);
    const double entry = std::min(width * 1.5, 48.0);
    Instrument left = scenes::makeInstrument(Side::Left, at.left, angle, width, entry);
    Instrument right = scenes::makeInstrument(Side::Right, at.right, angle, width, entry);
    left.colour = right.colour = cv::Scalar::all(grey);
    scenes::addInstrument(scene, left);
    scenes::addInstrument(scene, right);

    TrackedRun run(2);
    run.frame(scene.render());
    for (const Instrument* ins : {&left, &right}) {
        SCOPED_TRACE(ins->side == Side::Left ? "left" : "right");
        const TrackedRun::Tip t = run.tip(ins->side);
        ASSERT_TRUE(t.ok);
        const cv::Point2f corner = guideCorner(*ins);
        EXPECT_LE(cv::norm(cv::Point2f(t.tip) - corner), 3.0)
            << "tip " << t.tip << " corner " << corner;
        EXPECT_NEAR(t.width, width, 0.15 * width);
        double off = 0, back = 0;
        guideOffsets(*ins, t.up, off, back);
        EXPECT_LT(off, 2.0) << "second point " << t.up;
        EXPECT_GT(back, 50.0) << "second point " << t.up;
    }
}

INSTANTIATE_TEST_SUITE_P(Scissors, CuttingTip,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values(10.0, 20.0, 30.0, 40.0),
                                            ::testing::Values(16.0, 24.0, 32.0, 40.0),
                                            ::testing::Values(0.0, 2.0), ::testing::Values(40.0)));

// Very dark flat shafts through the side borders: the rays' segment runs up
// to the tip face, and the guide edge traced along it must still end at the
// face's corner, or the tip and the dark blob's width come out short.
INSTANTIATE_TEST_SUITE_P(DarkScissors, CuttingTip,
                         ::testing::Values(CuttingCase{2, 20.0, 16.0, 0.0, 20.0},
                                           CuttingCase{2, 20.0, 16.0, 2.0, 30.0},
                                           CuttingCase{2, 10.0, 24.0, 0.0, 50.0},
                                           CuttingCase{2, 10.0, 24.0, 2.0, 50.0},
                                           CuttingCase{2, 10.0, 24.0, 0.0, 20.0}));

// The ligating loop tells the bright knot pusher from a dark instrument once
// five samples in a row agree, forgets both kinds when they agree with each
// other, and learns them anew after the thread has been cut.
TEST(ToolTracker, LoopKindsFromShaftBrightness) {
    auto frameWith = [](cv::Scalar leftGrey, cv::Scalar rightGrey) {
        scenes::Scene scene;
        Instrument left = scenes::makeInstrument(Side::Left, {330, 330}, 25, 24, 36);
        Instrument right = scenes::makeInstrument(Side::Right, {524, 330}, 25, 24, 36);
        left.colour = leftGrey;
        right.colour = rightGrey;
        scenes::addInstrument(scene, left);
        scenes::addInstrument(scene, right);
        return scene.render();
    };
    const cv::Scalar pusher(100, 100, 100), dark(40, 40, 40);

    TrackedRun run(3);
    const cv::Mat mixed = frameWith(pusher, dark);
    for (int i = 0; i < 5; ++i)
        run.frame(mixed);
    EXPECT_EQ(run.context.leftToolKind, -1);
    run.frame(mixed);
    EXPECT_EQ(run.context.leftToolKind, kToolKindKnotPusher);
    EXPECT_EQ(run.context.rightToolKind, kToolKindDark);
    EXPECT_EQ(run.context.leftTipSeen, 1);
    EXPECT_LE(cv::norm(cv::Point2f(run.context.leftTip) - cv::Point2f(330, 330)), 3.0);

    run.tracker.threadCut = true;
    run.frame(mixed);
    EXPECT_TRUE(run.tracker.kindResetArmed);
    EXPECT_EQ(run.context.leftToolKind, -1);
    EXPECT_EQ(run.context.rightToolKind, -1);
    EXPECT_EQ(run.context.leftKindSamples.size(), 1u);
    for (int i = 0; i < 5; ++i)
        run.frame(mixed);
    EXPECT_EQ(run.context.leftToolKind, kToolKindKnotPusher);
    EXPECT_EQ(run.context.rightToolKind, kToolKindDark);

    TrackedRun same(3);
    const cv::Mat twoDark = frameWith(dark, dark);
    for (int i = 0; i < 8; ++i)
        same.frame(twoDark);
    EXPECT_EQ(same.context.leftToolKind, -1);
    EXPECT_EQ(same.context.rightToolKind, -1);
    EXPECT_EQ(same.context.leftKindSamples.size(), 8u);
}

namespace {

// The edge lines of a drawn shaft in entry-edge rows, as the tip step hands
// them to a tip search: line 1 the edge with the smaller x along a row.
std::array<LineEquation, 2> entryEdgeLines(const Instrument& ins) {
    const auto c = ins.corners();
    auto entry = [](cv::Point2f p) { return cv::Point2f(p.x, scenes::kFrameHeight - 1 - p.y); };
    const cv::Point2f c0 = entry(c[0]), c1 = entry(c[1]), c2 = entry(c[2]), c3 = entry(c[3]);
    // Corners 0 and 1 lie on the edge on the normal's side: the upper edge
    // of the left shaft, the lower one of the right shaft; either way the
    // edge that comes first along a row.
    return {lineThroughPoints(c0.x, c0.y, c1.x, c1.y), lineThroughPoints(c3.x, c3.y, c2.x, c2.y)};
}

// One instrument alone on a uniform field, as the grey image a search reads.
cv::Mat aloneInGrey(const Instrument& ins, cv::Scalar field = scenes::kBackground) {
    scenes::Scene scene(cv::Size(scenes::kFrameWidth, scenes::kFrameHeight), field);
    scenes::addInstrument(scene, ins);
    cv::Mat gray;
    cv::cvtColor(scene.render(), gray, cv::COLOR_BGR2GRAY);
    return gray;
}

int sideIndex(Side s) { return s == Side::Left ? kLeftSide : kRightSide; }

}  // namespace

// The strip along the scissors' lower edge reaches past the top border once
// the tip is near it, or runs out of the image with the shaft. What the warp
// fills in out there is black, which the dark threshold would take for more
// scissors and follow beyond the image: only pixels from inside the image
// count, so the tip is the drawn one, or for scissors running out of the
// image the end of the strip, which stops 5 % of the height short of the top.
TEST(CuttingTip, StripPartsOutsideTheImageAreNoScissors) {
    const struct {
        Side side;
        cv::Point2f tip;
        bool inView;
    } cases[] = {{Side::Left, {365, 34}, true},
                 {Side::Right, {489, 34}, true},
                 {Side::Left, {450, -40}, false},
                 {Side::Right, {404, -40}, false}};
    for (const auto& c : cases) {
        Instrument ins = scenes::makeInstrument(c.side, c.tip, 25, 24, 36, 600);
        ins.colour = cv::Scalar(30, 30, 30);
        const auto lines = entryEdgeLines(ins);
        cv::Point up;
        float width = 0.f;
        const cv::Point tip = findTipByThreshold(lines[0], lines[1], up, width, 1,
                                                 sideIndex(c.side), aloneInGrey(ins));
        ASSERT_GE(tip.x, 0) << c.tip;
        const cv::Point2f image(static_cast<float>(tip.x), static_cast<float>(479 - tip.y));
        double off = 0, back = 0;
        guideOffsets(ins, cv::Point(up.x, 479 - up.y), off, back);
        EXPECT_LT(off, 2.0) << "second point " << up;
        EXPECT_GT(back, 50.0) << "second point " << up;
        guideOffsets(ins, cv::Point(tip.x, 479 - tip.y), off, back);
        EXPECT_LT(off, 2.0) << "tip " << image;
        if (c.inView) {
            EXPECT_LE(cv::norm(image - guideCorner(ins)), 3.0) << "tip " << image;
            EXPECT_NEAR(width, 24.0, 0.15 * 24.0);
        } else {
            EXPECT_GE(image.y, 0.f) << "tip " << image;
            EXPECT_LE(image.y, 0.05f * 480 + 2) << "tip " << image;
            EXPECT_GE(image.x, 0.f) << "tip " << image;
        }
    }
}

// The knot pusher's search follows the outline in the loop's work mask along
// the same guide edge: its tip, too, is that edge's corner of the tip face on
// either side and its second point further up that edge. The outline steps
// by 30 grey levels, which the derivative band takes in.
TEST(KnotPusherTip, OutlineTipAtTheGuideEdgeCornerOfTheFace) {
    for (Side s : {Side::Left, Side::Right})
        for (double angle : {15.0, 25.0, 35.0})
            for (double width : {16.0, 32.0}) {
                const cv::Point2f at =
                    s == Side::Left ? cv::Point2f(330, 330) : cv::Point2f(524, 330);
                Instrument ins = scenes::makeInstrument(s, at, angle, width, width * 1.5);
                ins.colour = cv::Scalar(100, 100, 100);
                const auto lines = entryEdgeLines(ins);
                cv::Point up;
                float measured = 0.f;
                const cv::Point tip =
                    findTipBySobel(lines[0], lines[1], up, measured, 1, sideIndex(s),
                                   aloneInGrey(ins, cv::Scalar(130, 130, 130)));
                SCOPED_TRACE(testing::Message() << (s == Side::Left ? "left " : "right ") << angle
                                                << " deg, " << width << " px");
                ASSERT_GE(tip.x, 0);
                const cv::Point2f image(static_cast<float>(tip.x), static_cast<float>(479 - tip.y));
                EXPECT_LE(cv::norm(image - guideCorner(ins)), 3.0) << "tip " << image;
                // The blob is the guide edge's outline line, a few pixels
                // thick, not the shaft: the width only tells that it was met.
                EXPECT_GT(measured, 0.5f);
                EXPECT_LT(measured, 0.5 * width);
                double off = 0, back = 0;
                guideOffsets(ins, cv::Point(up.x, 479 - up.y), off, back);
                EXPECT_LT(off, 2.0) << "second point " << up;
                EXPECT_GT(back, 50.0) << "second point " << up;
            }
}
