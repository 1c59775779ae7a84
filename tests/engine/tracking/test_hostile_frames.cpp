#include "vision/frame_context.h"
#include "tracking/tool_tracker.h"
#include "scenes/instrument.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using namespace vc;
using scenes::Instrument;
using scenes::Side;

namespace {

struct Exercise {
    const char* name;
    std::vector<ExerciseFlag> flags;
};

const Exercise kExercises[] = {
    {"PegTransfer", {kFlagPegTransfer, kFlagPegTransferSecond}},
    {"Cutting", {kFlagCircle}},
    {"Loop", {kFlagEndoLoop}},
    {"Intracorporeal", {kFlagIntracorporeal}},
    {"Extracorporeal", {kFlagExtracorporeal}},
    {"TwoCircle", {kFlagTwoCircle}},
    {"Generic", {}},
};

ExerciseFlags flagsOf(const Exercise& e) {
    ExerciseFlags f{};
    for (ExerciseFlag flag : e.flags)
        f[flag] = true;
    return f;
}

bool has(const Exercise& e, ExerciseFlag flag) {
    return std::find(e.flags.begin(), e.flags.end(), flag) != e.flags.end();
}

// Whether the frame context can read a frame at all.
bool readable(const cv::Mat& m) {
    return !m.empty() && m.depth() == CV_8U &&
           (m.channels() == 1 || m.channels() == 3 || m.channels() == 4);
}

// A frame context and a tracker fed the way the detector set feeds them, with
// what the exercise detectors leave for the tracker: the suture detector's
// calibration edge mask, the loop detector's work mask (made after the
// tracker, so one frame late) and its thread-cut flag.
struct FedTracker {
    FedTracker(const Exercise& e, int bottomEntry)
        : tracker(&context, bottomEntry, flagsOf(e)),
          suture(has(e, kFlagIntracorporeal) || has(e, kFlagExtracorporeal)),
          loop(has(e, kFlagEndoLoop)) {
        if (loop)
            context.toolMode = 2;
    }

    void frame(const cv::Mat& image) {
        context.update(image);
        context.leftToolFound = context.rightToolFound = false;
        context.leftTip.x = context.rightTip.x = -1;
        if (suture) {
            if (context.calibrationEdgeMask.empty())
                context.updateRedMaskEdges();
            tracker.trackToolsSuture();
        } else {
            tracker.trackTools();
        }
        if (loop) {
            if (!context.gray.empty())
                context.workMask = context.gray.clone();
            tracker.threadCut = (++frames / 7) % 2 == 1;
        }
    }

    FrameContext context;
    ToolTracker tracker;
    bool suture, loop;
    int frames = 0;
};

cv::Mat render(cv::Size size, cv::Scalar background, std::initializer_list<Instrument> tools,
               double noise = 0.0, std::uint64_t seed = 1) {
    scenes::Scene scene(size, background);
    scene.setNoise(noise, seed);
    for (const Instrument& i : tools)
        scenes::addInstrument(scene, i);
    return scene.render();
}

// Both instruments at the reference place, scaled to a frame of any size.
cv::Mat pairFrame(cv::Size size, double noise = 0.0) {
    const float fx = size.width / 854.0f, fy = size.height / 480.0f;
    const double tipWidth = std::max(1.0, 24.0 * fx), entryWidth = std::max(1.0, 36.0 * fx);
    const double length = 1.5 * std::max(size.width, size.height);
    return render(
        size, scenes::kBackground,
        {scenes::makeInstrument(Side::Left, {330 * fx, 330 * fy}, 25, tipWidth, entryWidth, length),
         scenes::makeInstrument(Side::Right, {524 * fx, 330 * fy}, 25, tipWidth, entryWidth,
                                length)},
        noise);
}

const cv::Size kFrame(scenes::kFrameWidth, scenes::kFrameHeight);

cv::Mat uniform(cv::Scalar bgr) { return cv::Mat(kFrame, CV_8UC3, bgr); }

cv::Mat stripes(int period, bool vertical) {
    cv::Mat m = uniform(cv::Scalar::all(200));
    for (int v = 0; v < (vertical ? m.cols : m.rows); ++v)
        if ((v / period) % 2 == 1)
            (vertical ? m.col(v) : m.row(v)).setTo(cv::Scalar::all(20));
    return m;
}

cv::Mat checkerboard(int cell) {
    cv::Mat m = uniform(cv::Scalar::all(255));
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            if ((x / cell + y / cell) % 2 == 1)
                m.at<cv::Vec3b>(y, x) = cv::Vec3b(0, 0, 0);
    return m;
}

cv::Mat singleLine(cv::Point a, cv::Point b, bool darkOnLight) {
    cv::Mat m = uniform(cv::Scalar::all(darkOnLight ? 255 : 0));
    cv::line(m, a, b, cv::Scalar::all(darkOnLight ? 0 : 255), 1);
    return m;
}

// Every frame a camera should not deliver but a broken capture may, in one
// sequence long enough for the motion step to run on most of it.
std::vector<cv::Mat> hostileFrames() {
    std::vector<cv::Mat> out;
    cv::Mat noise(kFrame, CV_8UC3);
    cv::RNG(7).fill(noise, cv::RNG::UNIFORM, 0, 256);
    for (const cv::Mat& m :
         {uniform(cv::Scalar::all(0)), uniform(cv::Scalar::all(255)), noise, uniform({0, 0, 255}),
          uniform({0, 255, 0}), uniform({255, 0, 0}), uniform({0, 255, 255})})
        out.push_back(m);
    for (const cv::Mat& m :
         {singleLine({0, 240}, {853, 240}, true), singleLine({427, 0}, {427, 479}, false),
          singleLine({0, 479}, {853, 0}, true), singleLine({0, 0}, {0, 479}, true),
          singleLine({0, 479}, {853, 479}, false), stripes(1, true), stripes(2, false),
          stripes(8, true), checkerboard(1), checkerboard(4), checkerboard(16)})
        out.push_back(m);

    // Shafts lying along the borders and in the corners, at angles the
    // tracker never expects.
    const cv::Point2f corners[] = {{0, 0}, {853, 0}, {0, 479}, {853, 479}, {427, 479}, {0, 240}};
    for (const cv::Point2f& c : corners)
        for (double angle : {0.0, 45.0, 90.0, 170.0})
            out.push_back(
                render(kFrame, scenes::kBackground,
                       {scenes::makeInstrument(Side::Left, c, angle, 24, 36),
                        scenes::makeInstrument(Side::Right, {853 - c.x, c.y}, angle, 24, 36)}));
    // Tips leaving the frame through the top and the far side.
    for (const cv::Point2f& tip :
         {cv::Point2f(600, 120), cv::Point2f(900, 60), cv::Point2f(1200, -80)})
        out.push_back(
            render(kFrame, scenes::kBackground,
                   {scenes::makeInstrument(Side::Left, tip, 25, 24, 36),
                    scenes::makeInstrument(Side::Right, {853 - tip.x, tip.y}, 25, 24, 36)}));
    // Hair-thin and very wide shafts; instruments crossing each other.
    for (const auto& [tipWidth, entryWidth] : {std::pair(1.0, 1.0), std::pair(2.0, 3.0),
                                               std::pair(150.0, 200.0), std::pair(300.0, 400.0)})
        out.push_back(
            render(kFrame, scenes::kBackground,
                   {scenes::makeInstrument(Side::Left, {330, 330}, 25, tipWidth, entryWidth),
                    scenes::makeInstrument(Side::Right, {524, 330}, 25, tipWidth, entryWidth)}));
    for (float dx : {-60.f, 0.f, 60.f, 120.f})
        out.push_back(render(kFrame, scenes::kBackground,
                             {scenes::makeInstrument(Side::Left, {427 + dx, 300}, 20, 24, 36),
                              scenes::makeInstrument(Side::Right, {427 - dx, 280}, 35, 24, 36)}));

    // Odd sizes and layouts, the size changing from frame to frame, and
    // frames that cannot be read at all.
    for (const cv::Size& size : {cv::Size(1, 1), cv::Size(2, 2), cv::Size(17, 9),
                                 cv::Size(853, 479), cv::Size(4, 480), cv::Size(854, 4)}) {
        out.push_back(pairFrame(size));
        out.push_back(pairFrame(kFrame));
    }
    const cv::Mat pair = pairFrame(kFrame);
    cv::Mat grey, bgra, deep, twoChannel(kFrame, CV_8UC2, cv::Scalar(100, 100));
    cv::cvtColor(pair, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(pair, bgra, cv::COLOR_BGR2BGRA);
    pair.convertTo(deep, CV_16UC3, 256);
    for (const cv::Mat& m : {grey, bgra, cv::Mat(), pair, deep, pair, twoChannel, pair,
                             cv::Mat(pair, cv::Rect(1, 1, 851, 477))})
        out.push_back(m);
    return out;
}

// Two instruments on a random walk with jumps, sudden absences and noise.
std::vector<cv::Mat> wanderingFrames(std::uint32_t seed, int count) {
    std::mt19937 rng(seed);
    auto uni = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    struct Walk {
        double x, y, angle, width;
        bool shown = true;
    } walk[2];
    auto jump = [&](Walk& w, int side) {
        w = {side == 0 ? uni(-0.15, 0.6) : uni(0.4, 1.15), uni(-0.1, 1.0), uni(-5, 95), uni(1, 60)};
    };
    jump(walk[0], 0);
    jump(walk[1], 1);
    std::vector<cv::Mat> out;
    for (int i = 0; i < count; ++i) {
        scenes::Scene scene(kFrame, cv::Scalar::all(uni(130, 230)));
        scene.setNoise(i % 3 == 0 ? 6.0 : 0.0, i);
        for (int side = 0; side < 2; ++side) {
            Walk& w = walk[side];
            if (uni(0, 1) < 0.1)
                jump(w, side);
            if (uni(0, 1) < 0.1)
                w.shown = !w.shown;
            w.x += uni(-0.01, 0.01);
            w.y += uni(-0.01, 0.01);
            w.angle += uni(-1, 1);
            if (!w.shown)
                continue;
            Instrument ins = scenes::makeInstrument(
                side == 0 ? Side::Left : Side::Right,
                {static_cast<float>(w.x * kFrame.width), static_cast<float>(w.y * kFrame.height)},
                w.angle, w.width, w.width * 1.5, 1300);
            ins.colour = cv::Scalar::all(side == 0 ? 40 : 110);
            scenes::addInstrument(scene, ins);
        }
        out.push_back(scene.render());
    }
    return out;
}

// What the tracker reports for one side, checked as the recogniser would
// take it into a tool sample.
void expectUsable(const FedTracker& run, Side side, const std::string& where) {
    cv::Point tip, up;
    float width = 0.f;
    const bool ok = side == Side::Left ? run.tracker.leftToolTip(tip, up, width)
                                       : run.tracker.rightToolTip(tip, up, width);
    if (!ok)
        return;
    const cv::Mat& gray = run.context.gray;
    SCOPED_TRACE(where + (side == Side::Left ? " left" : " right"));
    ASSERT_FALSE(gray.empty()) << "a tip without a frame";
    EXPECT_TRUE(cv::Rect(0, 0, gray.cols, gray.rows).contains(tip)) << "tip " << tip;
    // The suture finder's second point is the middle of the instrument's
    // box end at the border, which may lie a few pixels past it.
    if (!run.suture) {
        EXPECT_TRUE(cv::Rect(0, 0, gray.cols, gray.rows).contains(up)) << "second point " << up;
    }
    EXPECT_TRUE(std::isfinite(width) && width > 0.5f && width < gray.cols) << "width " << width;
}

using HostileCase = std::tuple<int /*exercise*/, int /*bottomEntry*/>;

class HostileFrames : public ::testing::TestWithParam<HostileCase> {};

}  // namespace

// Nothing the capture can deliver makes the tracker throw, and whatever it
// reports is a tip and a second point inside the frame with a usable width;
// a frame that cannot be read reports no instrument.
TEST_P(HostileFrames, EveryReportedToolIsUsable) {
    const auto [exercise, bottomEntry] = GetParam();
    FedTracker run(kExercises[exercise], bottomEntry);
    std::vector<cv::Mat> frames = hostileFrames();
    for (cv::Mat& m : wanderingFrames(1234, 40))
        frames.push_back(m);
    for (size_t i = 0; i < frames.size(); ++i) {
        cv::Mat m = frames[i];
        // From the top edge the same scenes enter upside down.
        if (bottomEntry == 0 && !m.empty())
            cv::flip(m, m, 0);
        const std::string where = "frame " + std::to_string(i);
        ASSERT_NO_THROW(run.frame(m)) << where;
        if (!readable(m)) {
            ShaftSegment s;
            std::array<LineEquation, 2> lines;
            EXPECT_FALSE(run.tracker.leftToolShaft(s, lines) ||
                         run.tracker.rightToolShaft(s, lines))
                << where << ": a shaft in a frame that cannot be read";
        }
        expectUsable(run, Side::Left, where);
        expectUsable(run, Side::Right, where);
        EXPECT_EQ(run.context.motionBits.size(), i + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(AllExercises, HostileFrames,
                         ::testing::Combine(::testing::Range(0, 7), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(kExercises[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) == 1 ? "FromBottom" : "FromTop");
                         });

namespace {

const Exercise& exercise(const char* name) {
    for (const Exercise& e : kExercises)
        if (std::string(e.name) == name)
            return e;
    throw std::invalid_argument(name);
}

struct Unreadable {
    const char* name;
    cv::Mat frame;
};

}  // namespace

// A frame the context cannot read (none at all, or not 8-bit) must not leave
// the previous frame's images behind for the tracker to find the previous
// frame's instruments in again.
TEST(UnreadableFrame, ReportsNoInstrumentAndNoMotion) {
    const cv::Mat pair = pairFrame(kFrame);
    cv::Mat deep, floats;
    pair.convertTo(deep, CV_16UC3, 256);
    pair.convertTo(floats, CV_32FC3);
    const Unreadable cases[] = {{"empty", cv::Mat()},
                                {"16-bit", deep},
                                {"float", floats},
                                {"two channels", cv::Mat(kFrame, CV_8UC2, cv::Scalar(90, 90))}};
    for (const Unreadable& u : cases) {
        SCOPED_TRACE(u.name);
        FedTracker run(exercise("Generic"), 1);
        for (int i = 0; i < 9; ++i)
            run.frame(pair);
        cv::Point tip, up;
        float width;
        ASSERT_TRUE(run.tracker.leftToolTip(tip, up, width));
        ASSERT_TRUE(run.tracker.rightToolTip(tip, up, width));
        const size_t ratios = run.context.motionRatios.size();

        run.frame(u.frame);
        EXPECT_TRUE(run.context.frame.empty());
        EXPECT_TRUE(run.context.gray.empty());
        EXPECT_TRUE(run.context.quarterGray.empty());
        EXPECT_FALSE(run.context.leftToolFound);
        EXPECT_FALSE(run.context.rightToolFound);
        EXPECT_FALSE(run.tracker.leftToolTip(tip, up, width));
        EXPECT_FALSE(run.tracker.rightToolTip(tip, up, width));
        EXPECT_EQ(run.context.leftTipPath.back(), cv::Point(-1, -1));
        EXPECT_EQ(run.context.rightTipPath.back(), cv::Point(-1, -1));
        EXPECT_FALSE(run.context.motionBits.back());
        EXPECT_EQ(run.context.motionRatios.size(), ratios);

        // The next frame has no predecessor to be compared with; the one
        // after it is compared again.
        run.frame(pair);
        EXPECT_TRUE(run.tracker.leftToolTip(tip, up, width));
        EXPECT_EQ(run.context.motionRatios.size(), ratios);
        run.frame(pair);
        EXPECT_EQ(run.context.motionRatios.size(), ratios + 1);
    }
}

// The loop detector makes the work mask after the tracker has run, so after
// a change of frame size the tracker meets last frame's mask. A mask that is
// not an 8-bit image of this frame is treated like no mask: the knot pusher
// is searched by its profile, as before the detector has made one, instead of
// in pixels of another geometry (or throwing for a depth the warp refuses).
TEST(KnotPusherSearch, WorkMaskNotOfThisFrameIsNotRead) {
    Instrument pusher = scenes::makeInstrument(Side::Left, {330, 330}, 25, 24, 36);
    pusher.colour = cv::Scalar::all(120);  // bright: classified as the knot pusher
    const Instrument grasper = scenes::makeInstrument(Side::Right, {524, 330}, 25, 24, 36);
    const cv::Mat frame = render(kFrame, cv::Scalar::all(200), {pusher, grasper});
    cv::Mat grey;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    cv::Mat larger, smaller, signedDepth, wide, colour;
    cv::resize(grey, larger, kFrame * 2);
    cv::resize(grey, smaller, kFrame / 2);
    grey.convertTo(signedDepth, CV_8S, 0.5);
    grey.convertTo(wide, CV_16U, 256);
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    const Unreadable masks[] = {{"twice the size", larger},
                                {"half the size", smaller},
                                {"signed 8-bit", signedDepth},
                                {"16-bit", wide},
                                {"three channels", colour}};

    struct Report {
        bool ok;
        cv::Point tip, up;
        float width;
    };
    auto report = [](const FedTracker& run, Side side) {
        Report r{};
        r.ok = side == Side::Left ? run.tracker.leftToolTip(r.tip, r.up, r.width)
                                  : run.tracker.rightToolTip(r.tip, r.up, r.width);
        return r;
    };
    for (const Unreadable& m : masks) {
        SCOPED_TRACE(m.name);
        // `without` never has a work mask; `with` gets the odd one every frame.
        FedTracker without(exercise("Loop"), 1), with(exercise("Loop"), 1);
        for (int i = 0; i < 10; ++i) {
            without.context.update(frame);
            with.context.update(frame);
            with.context.workMask = m.frame;
            for (FedTracker* r : {&without, &with}) {
                r->context.leftToolFound = r->context.rightToolFound = false;
                r->context.leftTip.x = r->context.rightTip.x = -1;
            }
            without.tracker.trackTools();
            ASSERT_NO_THROW(with.tracker.trackTools()) << "frame " << i;
            for (Side side : {Side::Left, Side::Right}) {
                const Report a = report(without, side), b = report(with, side);
                ASSERT_EQ(a.ok, b.ok) << "frame " << i;
                if (a.ok) {
                    EXPECT_EQ(a.tip, b.tip) << "frame " << i;
                    EXPECT_EQ(a.up, b.up) << "frame " << i;
                    EXPECT_FLOAT_EQ(a.width, b.width) << "frame " << i;
                }
            }
        }
        EXPECT_EQ(with.context.leftToolKind, kToolKindKnotPusher);
    }
}

namespace {

// A dark bar on grey whose left edge is at x, in a frame of the given size.
cv::Mat movingBar(cv::Size size, int x) {
    cv::Mat m(size, CV_8UC3, cv::Scalar::all(200));
    cv::rectangle(m, cv::Rect(x, 0, std::max(1, size.width / 20), size.height), cv::Scalar::all(20),
                  cv::FILLED);
    return m;
}

}  // namespace

// The motion masks belong to the frame just analysed: a frame that is not
// compared with its predecessor (another size, too small for a quarter-size
// image, unreadable) leaves none, rather than the masks of an older frame
// in an older geometry.
TEST(MotionMasks, BelongToTheFrameJustAnalysed) {
    const cv::Size half = kFrame / 2;
    const Unreadable odd[] = {{"another size", movingBar(half, 100)},
                              {"too small", movingBar({3, 3}, 0)},
                              {"empty", cv::Mat()}};
    for (const Unreadable& o : odd) {
        SCOPED_TRACE(o.name);
        FrameContext context;
        for (int i = 0; i < 10; ++i)
            context.update(movingBar(kFrame, 100 + 40 * i));
        ASSERT_GT(context.countBrightPixels(0, 0, kFrame.width, kFrame.height), 0);

        context.update(o.frame);
        EXPECT_TRUE(context.motionDiff.empty());
        EXPECT_TRUE(context.motionMask.empty());
        EXPECT_EQ(context.countBrightPixels(0, 0, kFrame.width, kFrame.height), 0);

        // Two frames of one size are compared again.
        context.update(movingBar(half, 100));
        context.update(movingBar(half, 140));
        EXPECT_EQ(context.motionDiff.size(), context.quarterGray.size());
        EXPECT_EQ(context.motionMask.size(), context.quarterGray.size());
        EXPECT_GT(context.countBrightPixels(0, 0, half.width, half.height), 0);
    }
}

namespace {

struct FlatShaft {
    const char* name;
    cv::Point2f tip;  // of the left instrument; the right one is its mirror image
    double angle;
    bool tipInFrame;
};

}  // namespace

// In the cutting tasks a flat shaft near the entry edge crosses the far
// border before the strip's start row: the strip along it would run back
// towards the entry edge, and the tip measured forwards from its start came
// out past the border, or below the bottom row for the other side's rays
// meeting the same shaft. One instrument gives that instrument's tip, in the
// frame, and nothing on the other side.
TEST(CuttingTipSearch, FlatShaftGivesNoTipOutsideTheFrame) {
    const FlatShaft cases[] = {{"tip in the frame", {700, 430}, 8, true},
                               {"tip past the far border", {886, 430}, 8, false},
                               {"steeper, past the far border", {865, 430}, 15, false}};
    const cv::Rect inFrame(0, 0, kFrame.width, kFrame.height);
    for (const FlatShaft& c : cases) {
        for (Side side : {Side::Left, Side::Right}) {
            SCOPED_TRACE(std::string(c.name) + (side == Side::Left ? ", left" : ", right"));
            const cv::Point2f tip =
                side == Side::Left ? c.tip : cv::Point2f(kFrame.width - 1 - c.tip.x, c.tip.y);
            FedTracker run(exercise("Cutting"), 1);
            run.frame(render(kFrame, scenes::kBackground,
                             {scenes::makeInstrument(side, tip, c.angle, 24, 36, 1300)}));
            auto query = [&](Side s, cv::Point& found) {
                cv::Point up;
                float width = 0.f;
                return s == Side::Left ? run.tracker.leftToolTip(found, up, width)
                                       : run.tracker.rightToolTip(found, up, width);
            };
            cv::Point found;
            EXPECT_FALSE(query(side == Side::Left ? Side::Right : Side::Left, found))
                << "a second instrument at " << found;
            const bool drawn = query(side, found);
            if (c.tipInFrame) {
                ASSERT_TRUE(drawn);
                // On the tip face: the scissors' tip lies where one edge
                // meets it, half the 24 px width from its middle.
                EXPECT_LE(cv::norm(cv::Point2f(found) - tip), 24 / 2.0 + 4.0) << "tip " << found;
            } else if (drawn) {
                EXPECT_TRUE(inFrame.contains(found)) << "tip " << found;
            }
        }
    }
}
