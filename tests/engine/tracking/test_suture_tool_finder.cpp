#include "vision/frame_context.h"
#include "tracking/tool_tracker.h"
#include "scenes/instrument.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

using namespace vc;
using scenes::Instrument;
using scenes::Side;

namespace {

ExerciseFlags sutureFlags() {
    ExerciseFlags f{};
    f[kFlagExtracorporeal] = true;
    return f;
}

// The edge mask the frame context builds for the suture tasks: 255 where the
// frame is light, instruments as holes of 0, and a border of 1s three pixels
// wide.
cv::Mat edgeMaskWith(const std::vector<Instrument>& holes) {
    cv::Mat mask(scenes::kFrameHeight, scenes::kFrameWidth, CV_8U, cv::Scalar(255));
    for (const Instrument& ins : holes)
        ins.fill(mask, cv::Scalar(0));
    cv::rectangle(mask, cv::Point(1, 1), cv::Point(mask.cols - 1, mask.rows - 1), cv::Scalar(1), 3);
    return mask;
}

// Holes reach well beyond the frame, as instruments do.
Instrument hole(Side side, cv::Point2f tip, double angle, double tipWidth, double entryWidth,
                double length = 600.0) {
    return scenes::makeInstrument(side, tip, angle, tipWidth, entryWidth, length);
}

struct SutureCase {
    const char* name;
    std::vector<Instrument> holes;
    bool left, right;
    cv::Point2f leftTip, rightTip;
    double tipWidth;
};

class SutureFinder : public ::testing::TestWithParam<SutureCase> {};

}  // namespace

// Long thin holes reaching the left or bottom border (the right or bottom
// one) are the instruments; a side with two such holes, a hole too short and
// one that stops short of the border report nothing.
TEST_P(SutureFinder, FindsInstrumentsAsHolesOfTheEdgeMask) {
    const SutureCase& c = GetParam();
    FrameContext ctx;
    ToolTracker tracker(&ctx, 1, sutureFlags());
    cv::Mat mask = edgeMaskWith(c.holes);
    tracker.findSutureTools(mask);

    EXPECT_EQ(ctx.leftToolFound, c.left);
    EXPECT_EQ(ctx.rightToolFound, c.right);
    EXPECT_EQ(ctx.toolFrameCount, c.left || c.right ? 1 : 0);
    EXPECT_EQ(ctx.toolSeen, c.left || c.right ? 1 : 0);
    ASSERT_EQ(ctx.leftTipPath.size(), 1u);
    ASSERT_EQ(ctx.rightTipPath.size(), 1u);

    struct Expect {
        bool present;
        cv::Point2f tip;
        bool (ToolTracker::*query)(cv::Point&, cv::Point&, float&) const;
        const std::vector<cv::Point>* path;
    } sides[] = {{c.left, c.leftTip, &ToolTracker::leftToolTip, &ctx.leftTipPath},
                 {c.right, c.rightTip, &ToolTracker::rightToolTip, &ctx.rightTipPath}};
    for (const Expect& e : sides) {
        cv::Point tip, up;
        float width = 0.f;
        const bool ok = (tracker.*e.query)(tip, up, width);
        EXPECT_EQ(ok, e.present);
        if (!e.present) {
            EXPECT_EQ((*e.path)[0], cv::Point(-1, -1));
            continue;
        }
        // The tip is taken from the hole's rotated box, which the border cuts
        // askew: a few pixels off the drawn tip across the shaft.
        EXPECT_LE(cv::norm(cv::Point2f(tip) - e.tip), 5.0)
            << "tip " << tip << " drawn at " << e.tip;
        EXPECT_NEAR(width, c.tipWidth, 0.15 * c.tipWidth);
        EXPECT_EQ((*e.path)[0], tip);
        // The second point is the hole's end at the border.
        EXPECT_TRUE(up.x <= 0.07 * mask.cols || up.x >= 0.93 * mask.cols ||
                    up.y >= 0.93 * mask.rows)
            << "second point " << up;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Masks, SutureFinder,
    ::testing::Values(
        SutureCase{"leftFromTheSide",
                   {hole(Side::Left, {400, 300}, 20, 20, 30)},
                   true,
                   false,
                   {400, 300},
                   {},
                   20},
        SutureCase{"rightFromTheBottom",
                   {hole(Side::Right, {520, 330}, 35, 24, 34)},
                   false,
                   true,
                   {},
                   {520, 330},
                   24},
        SutureCase{
            "both",
            {hole(Side::Left, {380, 280}, 25, 22, 32), hole(Side::Right, {500, 300}, 30, 22, 32)},
            true,
            true,
            {380, 280},
            {500, 300},
            22},
        SutureCase{
            "twoOnTheLeftGiveNone",
            {hole(Side::Left, {380, 250}, 15, 20, 28), hole(Side::Left, {360, 380}, 15, 20, 28),
             hole(Side::Right, {500, 300}, 30, 22, 32)},
            false,
            true,
            {},
            {500, 300},
            22},
        SutureCase{"tooShort", {hole(Side::Left, {100, 420}, 25, 20, 30)}, false, false, {}, {}, 0},
        // Far end at x = 20 and well above the bottom edge.
        SutureCase{"stopsShortOfTheBorder",
                   {hole(Side::Left, {400, 300}, 20, 20, 30, 404)},
                   false,
                   false,
                   {},
                   {},
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

// Until the suture detector has calibrated there is no edge mask: the frame
// finds nothing and leaves no entry in the tip paths.
TEST(SutureFinder, NothingBeforeCalibration) {
    scenes::Scene scene;
    scenes::addInstrument(scene, hole(Side::Left, {400, 300}, 20, 20, 30));
    FrameContext ctx;
    ToolTracker tracker(&ctx, 1, sutureFlags());
    ctx.update(scene.render());
    ctx.leftToolFound = true;
    ctx.leftTip = {5, 5};
    tracker.trackToolsSuture();
    EXPECT_FALSE(ctx.leftToolFound);
    EXPECT_EQ(ctx.leftTip.x, -1);
    EXPECT_TRUE(ctx.leftTipPath.empty());
    EXPECT_TRUE(ctx.rightTipPath.empty());
    EXPECT_EQ(ctx.toolFrameCount, 0);
}
