// The running path metrics against one plain walk over the whole history,
// asked after every few samples of long, odd histories: gaps, zero widths,
// spikes, clocks that stall, jump back or give NaN, and end times and time
// limits that move either way.
#include "scoring/tool_path_history.h"
#include "scoring/tool_side.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using vc::kToolSides;
using vc::ToolPathHistory;
using vc::ToolSide;

namespace {

// One walk from the first sample (path lengths, usage) or from the newest
// one down (speeds), as the metrics are defined.
struct Walk {
    // Held by reference, so a Walk must not outlive the history it reads. Both vectors need the
    // same length, as usage() reads them at the same index.
    const std::vector<ToolSample>& raw;
    const std::vector<ToolSample>& smoothed;
    float endTime;

    int size() const { return static_cast<int>(raw.size()); }

    void pathLengths(float& left, float& right) const {
        float total[2] = {0.0f, 0.0f};
        int previous[2] = {-1, -1};
        for (int i = 0; i < size(); ++i) {
            const ToolSample& s = smoothed[i];
            // Stops at the first sample past the end time, even if the clock later jumps back
            // below it. A NaN on either side compares false and does not stop the walk.
            if (s.elementTime > endTime)
                break;
            for (int k = 0; k < 2; ++k) {
                if (!kToolSides[k].has(s))
                    continue;
                float mm;
                if (previous[k] >= 0 && stepMm(kToolSides[k], smoothed[previous[k]], s, mm))
                    total[k] += mm;
                // Moves on even when stepMm gives no step, so the next step starts at the latest
                // sighting. A gap keeps the old index, and the step across it runs from the last
                // sighting before to the first one after.
                previous[k] = i;
            }
        }
        left = total[0];
        right = total[1];
    }

    static void addMoving(const ToolSide& side, const ToolSample& a, const ToolSample& b, float& mm,
                          float& seconds) {
        float step, dt;
        if (movingStep(side, a, b, step, dt)) {
            mm += step;
            seconds += dt;
        }
    }

    // Returns the mean speed over all moving steps up to the end time and sets maximum to the
    // fastest stretch. The walk goes from newest to oldest and leaves out sample 0. Samples past
    // the end time are skipped, not a reason to stop, because earlier ones still follow.
    float speed(int tool, float& maximum) const {
        maximum = 0.0f;
        const ToolSide& side = kToolSides[tool];
        float sumMm = 0.0f, sumTime = 0.0f;
        int later = -1;
        for (int i = size() - 1; i >= 1; --i) {
            const ToolSample& s = smoothed[i];
            if (s.elementTime > endTime || !side.has(s))
                continue;
            if (later >= 0)
                addMoving(side, s, smoothed[later], sumMm, sumTime);
            later = i;
            float windowMm = 0.0f, windowTime = 0.0f;
            int next = -1;
            // Looks back from sample i over at most 3 s, and not before 3.0 s on the clock. At 30
            // fps a stretch ending at 10 s reaches back to about 7 s, some 90 steps.
            for (int k = i; k >= 1; --k) {
                const ToolSample& e = smoothed[k];
                if (e.elementTime < 3.0f || s.elementTime - e.elementTime > 3.0f)
                    break;
                if (!side.has(e))
                    continue;
                if (next >= 0)
                    addMoving(side, e, smoothed[next], windowMm, windowTime);
                next = k;
            }
            // The stretch counts only with 2 s of moving time, about 60 moving steps at 30 fps.
            // This also keeps the division away from zero.
            if (windowTime >= 2.0f && windowMm / windowTime > maximum)
                maximum = windowMm / windowTime;
        }
        return sumTime != 0.0f ? sumMm / sumTime : 0.0f;
    }

    // Splits the run into segments of activity and credits each to the tool that moved further.
    // With left 30 mm and right 10 mm over 4 s, then left 5 mm and right 20 mm over 6 s, the time
    // share is 4 / 10 = 0.4 and the returned share is 30 / (30 + 20) = 0.6.
    float usage(float segmentLength, float timeLimit, float& timeShare) const {
        timeShare = 0.0f;
        float totalTime = 0.0f, leftTime = 0.0f, leftTotal = 0.0f, rightTotal = 0.0f;
        bool open = false;
        float firstTime = 0.0f, newestSeen = 0.0f;
        float distance[2] = {0.0f, 0.0f};
        int previous[2] = {-1, -1};
        for (int i = 0; i < size(); ++i) {
            const ToolSample& r = raw[i];
            const float t = r.elementTime;
            const bool any = vc::hasAnyTool(r);
            if (!open && any) {
                open = true;
                firstTime = t;
                distance[0] = distance[1] = 0.0f;
                // Forgetting the earlier sightings keeps the movement across the pause out of the
                // new segment.
                previous[0] = previous[1] = -1;
            }
            if (any)
                newestSeen = t;
            for (int k = 0; k < 2; ++k) {
                if (!kToolSides[k].has(r))
                    continue;
                float mm;
                // Raw samples decide whether a tool is present and at what time; the smoothed ones
                // give the distance.
                if (previous[k] >= 0 &&
                    stepMm(kToolSides[k], smoothed[previous[k]], smoothed[i], mm))
                    distance[k] += mm;
                previous[k] = i;
            }
            // Tested after the sample has been added, so the first sample past the limit still
            // counts. An end time of 0 or less sets no limit here, unlike in pathLengths().
            const bool pastLimit = t > timeLimit || (endTime > 0.0f && t > endTime);
            if (open && (t - newestSeen >= segmentLength || pastLimit)) {
                // Ends at the last sighting, so the idle wait that closed the segment is not
                // counted. A segment still open when the samples run out adds nothing.
                const float segmentTime = newestSeen - firstTime;
                totalTime += segmentTime;
                if (distance[0] > distance[1]) {
                    leftTime += segmentTime;
                    leftTotal += distance[0];
                } else {
                    // A tie goes to the right tool. The smaller distance of a segment is dropped,
                    // not added to the other total.
                    rightTotal += distance[1];
                }
                open = false;
            }
            if (pastLimit)
                break;
        }
        if (totalTime < 0.01f || leftTotal + rightTotal < 0.01f)
            return 0.0f;
        timeShare = leftTime / totalTime;
        return leftTotal / (leftTotal + rightTotal);
    }
};

// Speeds are summed in another order and precision than the walk's.
::testing::AssertionResult sameSpeed(float walked, float running) {
    // NaN matches only NaN, and an infinity only the same infinity; subtracting them would give
    // NaN and fail equal values. Finite speeds may differ by 2e-5 of the walked value, about
    // 0.0009 at 45 mm/s, or by 2e-5 outright below 1 mm/s.
    if (std::isnan(walked) || std::isnan(running) || std::isinf(walked) || std::isinf(running)) {
        if (std::isnan(walked) == std::isnan(running) && (std::isnan(walked) || walked == running))
            return ::testing::AssertionSuccess();
    } else if (std::fabs(walked - running) <= 2e-5f * std::max(1.0f, std::fabs(walked))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "walked " << walked << ", running " << running;
}

struct HistoryCase {
    const char* name;
    int samples;
    float fps;
    // Chances per sample, in 1/1000.
    int absent;      // an instrument leaves for a while
    int zeroWidth;   // a width of 0
    int spike;       // the tip jumps away for a frame
    int clockBack;   // the clock jumps back up to 2 s
    int clockStall;  // the clock stands still for a while
    int clockNaN;    // a time of NaN
    int clockJump;   // the clock jumps ahead by up to 3 s
    bool huge;       // widths near 0 and tips across the int range now and then
    // Where the clock starts, and by how many frame times it moves per
    // sample (below 0: it runs back, as a caller's clock may).
    float clockStart = 0.0f;
    float clockRate = 1.0f;
};

// GoogleTest finds this by its name and prints the case name instead of the raw bytes.
void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.name; }

class RunningMetrics : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(RunningMetrics, MatchOneWalkOverTheWholeHistory) {
    const HistoryCase& run = GetParam();
    std::mt19937 random(2006);
    auto chance = [&](int perThousand) {
        return std::uniform_int_distribution<int>(0, 999)(random) < perThousand;
    };
    auto uniform = [&](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(random);
    };

    ToolPathHistory h;
    float clock = run.clockStart;
    int stall = 0;
    int away[2] = {0, 0};
    float x[2] = {200.0f, 600.0f}, y[2] = {300.0f, 300.0f};
    int queries = 0;
    for (int f = 0; f < run.samples; ++f) {
        ToolSample s{};
        if (stall > 0)
            --stall;
        else
            clock += run.clockRate / run.fps;
        if (chance(run.clockBack))
            clock -= uniform(0.0f, 2.0f);
        if (chance(run.clockStall))
            stall = std::uniform_int_distribution<int>(1, 60)(random);
        if (chance(run.clockJump))
            clock += uniform(0.5f, 3.0f);
        s.elementTime = chance(run.clockNaN) ? NAN : clock;
        for (int k = 0; k < 2; ++k) {
            if (away[k] > 0) {
                --away[k];
                continue;
            }
            if (chance(run.absent)) {
                away[k] = std::uniform_int_distribution<int>(1, 120)(random);
                continue;
            }
            x[k] = std::clamp(x[k] + uniform(-6.0f, 6.0f), 1.0f, 850.0f);
            y[k] = std::clamp(y[k] + uniform(-4.0f, 4.0f), 1.0f, 478.0f);
            int tx = static_cast<int>(x[k]), ty = static_cast<int>(y[k]);
            if (chance(run.spike)) {
                tx = std::uniform_int_distribution<int>(1, 850)(random);
                ty = std::uniform_int_distribution<int>(1, 478)(random);
            }
            float width = chance(run.zeroWidth) ? 0.0f : uniform(8.0f, 14.0f);
            if (run.huge && chance(20)) {
                width = uniform(1e-30f, 1e-6f);
                tx = std::uniform_int_distribution<int>(1, 2147483647)(random);
            }
            kToolSides[k].setTip(s, tx, ty);
            kToolSides[k].setWidth(s, width);
        }
        h.add(s);

        // Ask every few samples, as the scoring server does once a final code
        // repeats, and sometimes not for a long while.
        if (f % 7 != 3 && f != run.samples - 1)
            continue;
        ++queries;
        const float endTimes[] = {
            -100.0f, clock,   clock - uniform(0.0f, 20.0f), uniform(0.0f, std::max(clock, 0.0f)),
            NAN,     INFINITY};
        const float endTime = endTimes[std::uniform_int_distribution<int>(0, 5)(random)];
        h.setEndTime(endTime);
        const Walk walk{h.raw(), h.smoothed(), endTime};
        SCOPED_TRACE(testing::Message() << "sample " << f << ", endTime " << endTime);

        float left, right, walkedLeft, walkedRight;
        h.pathLengths(left, right);
        walk.pathLengths(walkedLeft, walkedRight);
        EXPECT_EQ(left, walkedLeft);
        EXPECT_EQ(right, walkedRight);

        for (int tool : {0, 1}) {
            float maximum, walkedMaximum;
            const float mean = h.speed(tool, maximum);
            const float walkedMean = walk.speed(tool, walkedMaximum);
            EXPECT_TRUE(sameSpeed(walkedMean, mean)) << "mean of tool " << tool;
            EXPECT_TRUE(sameSpeed(walkedMaximum, maximum)) << "maximum of tool " << tool;
        }

        const float limits[] = {clock, clock - uniform(0.0f, 30.0f), 1e9f, 0.5f};
        const float limit = limits[std::uniform_int_distribution<int>(0, 3)(random)];
        const float segment = f % 5 == 0 ? 1.0f : 2.0f;  // another length starts over
        float share, walkedShare;
        EXPECT_EQ(h.usage(segment, limit, share), walk.usage(segment, limit, walkedShare));
        EXPECT_EQ(share, walkedShare);
        if (HasFailure())
            return;
    }
    EXPECT_GT(queries, run.samples / 10);
}

INSTANTIATE_TEST_SUITE_P(
    Scoring, RunningMetrics,
    ::testing::Values(
        HistoryCase{"steady", 1500, 30.0f, 0, 0, 0, 0, 0, 0, 0, false},
        HistoryCase{"gaps_spikes_zero_widths", 1500, 30.0f, 8, 10, 20, 0, 0, 0, 0, false},
        HistoryCase{"slow_camera", 600, 8.0f, 8, 10, 20, 0, 0, 0, 0, false},
        HistoryCase{"fast_camera", 1500, 120.0f, 4, 5, 10, 0, 0, 0, 0, false},
        HistoryCase{"clock_stalls_and_jumps", 1500, 30.0f, 8, 10, 20, 0, 5, 0, 5, false},
        HistoryCase{"clock_goes_back", 1500, 30.0f, 8, 10, 20, 5, 5, 0, 5, false},
        HistoryCase{"clock_gives_nan", 1200, 30.0f, 8, 10, 20, 2, 2, 10, 2, false},
        HistoryCase{"hostile_values", 1200, 30.0f, 8, 10, 20, 2, 2, 5, 2, true},
        // Every stretch then reaches back to the first sample: the plain
        // walk is quadratic, the running metrics must not be.
        HistoryCase{"clock_runs_back", 600, 30.0f, 8, 10, 20, 0, 5, 0, 0, false, 40.0f, -1.0f},
        HistoryCase{"clock_runs_back_past_3s", 600, 30.0f, 8, 10, 20, 0, 0, 0, 0, false, 21.0f,
                    -1.0f},
        // Forward at thrice the frame rate and back a second every seventh
        // sample or so: on the whole it runs back, and its stretches hold
        // times out of order that still span 2 s.
        HistoryCase{"clock_saws_back", 600, 30.0f, 8, 10, 20, 150, 5, 0, 5, false, 100.0f, 3.0f}),
    [](const ::testing::TestParamInfo<HistoryCase>& i) { return std::string(i.param.name); });

TEST(RunningMetrics, AHugeStepLeavesNoTraceInLaterStretches) {
    // Shaft widths near 0 on frames 90..100 make steps of about 1e15 mm
    // there. The left tool then leaves for 2 s, so no stretch with them
    // spans 2 s, and the fastest stretch comes from the ordinary movement
    // (45 mm/s) after the huge steps have slid out.
    ToolPathHistory h;
    // A float near 1e15 has a spacing of about 67 million, so 1.5 mm steps added to such a sum
    // vanish, and subtracting the huge step does not bring them back.
    for (int f = 0; f < 400; ++f) {
        ToolSample s{};
        s.elementTime = f / 30.0f;
        if (f < 101 || f >= 161) {
            s.leftToolTipX = 100 + 3 * f;
            s.leftToolTipY = 200;
            s.pixelWidthLeft = f >= 90 && f < 101 ? 1e-14f : 10.0f;
        }
        h.add(s);
        h.setEndTime(s.elementTime);
        if (f < 150)
            continue;
        const Walk walk{h.raw(), h.smoothed(), h.endTime()};
        float maximum, walkedMaximum;
        const float mean = h.speed(0, maximum);
        EXPECT_TRUE(sameSpeed(walk.speed(0, walkedMaximum), mean)) << f;
        ASSERT_TRUE(sameSpeed(walkedMaximum, maximum)) << f;
    }
    float maximum;
    h.speed(0, maximum);
    // 3 px a frame at 0.5 mm per pixel and 30 frames a second is 45 mm/s.
    EXPECT_NEAR(maximum, 45.0f, 1e-3);
}

}  // namespace
