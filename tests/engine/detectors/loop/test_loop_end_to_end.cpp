// The ligating loop from drawn frames through the recogniser and the scoring
// server: start, the cut, success with the placement in millimetres and its
// points, a finish before the measurement, and the instruments lost before
// the loop was placed.
#include "loop_rig.h"

#include "detectors/loop/detect_endo_loop.h"
#include "recognition/detector_set.h"
#include "recognition/recognizer.h"
#include "scoring/event_codes.h"
#include "scoring/recog_server.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace {

constexpr int kTimeTarget = 100;
constexpr int kPoints = 100;

// The storyboard's frames, each distinct one rendered once.
class FrameCache {
public:
    explicit FrameCache(const scenes::LoopScene& scene) : scene_(scene) {}
    const cv::Mat& frame(int i) {
        const auto key = std::make_tuple(scene_.pusherInView(i) ? i % 4 : -1,
                                         scene_.scissorsInView(i), scene_.tied(i), scene_.cut(i));
        auto it = frames_.find(key);
        if (it == frames_.end())
            it = frames_.emplace(key, scene_.frame(i)).first;
        return it->second;
    }

private:
    const scenes::LoopScene& scene_;
    std::map<std::tuple<int, bool, bool, bool>, cv::Mat> frames_;
};

// What the recogniser made of a run, frame by frame.
struct RecognisedRun {
    std::vector<FrameRecord> records;
    std::vector<int8_t> trackerCut;  // the tracker's thread-cut flag after each frame
};

RecognisedRun recognise(const scenes::LoopScript& script, int frames) {
    const scenes::LoopScene scene(script);
    FrameCache cache(scene);
    vc::Recognizer recognizer(TASK_ENDO_LOOP, 3);
    RecognisedRun run;
    for (int i = 0; i < frames; ++i) {
        run.records.push_back(recognizer.analyzeFrame(cache.frame(i), i, scenes::frameTime(i)));
        run.trackerCut.push_back(recognizer.detectorSet().tracker()->threadCut ? 1 : 0);
    }
    return run;
}

constexpr double kTiedAboveWaistMm = 2.0;
constexpr int kPlacedRunFrames = 1120;

const RecognisedRun& placedRun() {
    static const RecognisedRun run = [] {
        scenes::LoopScript script;
        script.loopAboveWaistMm = kTiedAboveWaistMm;
        return recognise(script, kPlacedRunFrames);
    }();
    return run;
}

struct Event {
    int code;
    int frame;
    ServerResult result;
};

// Scores the records; `finishAt` sets the finish request from that frame on.
std::vector<Event> score(const std::vector<FrameRecord>& records, int finishAt = INT_MAX) {
    vc::RecogServer server(TASK_ENDO_LOOP);
    server.setScoring(kTimeTarget, kPoints);
    std::vector<Event> events;
    for (size_t i = 0; i < records.size(); ++i) {
        FrameRecord r = records[i];
        r.timeTarget = kTimeTarget;
        r.finishRequested = static_cast<int>(i) >= finishAt ? 1 : 0;
        const ServerResult s = server.evaluate(r);
        if (s.eventCode != 0)
            events.push_back({s.eventCode, static_cast<int>(i), s});
    }
    return events;
}

int firstFrame(const std::vector<FrameRecord>& records, bool (*test)(const FrameRecord&)) {
    for (size_t i = 0; i < records.size(); ++i)
        if (test(records[i]))
            return static_cast<int>(i);
    return -1;
}

TEST(LoopEndToEnd, RecordsOfThePlacedRun) {
    const RecognisedRun& run = placedRun();
    const auto& r = run.records;
    // Twenty steady target frames make the field ready.
    EXPECT_EQ(firstFrame(r, [](const FrameRecord& f) { return f.exerciseReady != 0; }), 19);
    // Until the loop is followed its flag is unset, which the record carries
    // as a raised flag.
    EXPECT_EQ(r[400].taskFlag, 255);
    const int cut = firstFrame(r, [](const FrameRecord& f) { return f.threadCut != 0; });
    EXPECT_NEAR(cut, 860, 3);
    ASSERT_GT(cut, 0);
    // The tracker learns of the cut on the same frame, for its next frame.
    EXPECT_EQ(run.trackerCut[cut - 1], 0);
    EXPECT_EQ(run.trackerCut[cut], 1);
    const int placed = firstFrame(r, [](const FrameRecord& f) { return f.loopPlaced != 0; });
    // 150 still frames after the scissors left at frame 881.
    EXPECT_NEAR(placed, 1031, 3);
    ASSERT_GT(placed, 0);
    EXPECT_FLOAT_EQ(r[placed - 1].placement, -1.0f);
    EXPECT_NEAR(r[placed].placement, kTiedAboveWaistMm, 1.0);
    EXPECT_FLOAT_EQ(r.back().placement, r[placed].placement);
}

TEST(LoopEndToEnd, StartCutAndSuccessWithThePlacement) {
    const RecognisedRun& run = placedRun();
    const std::vector<Event> events = score(run.records);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].code, vc::kLoopStart);
    EXPECT_EQ(events[0].frame, 19);
    EXPECT_EQ(events[1].code, vc::kLoopThreadCut);
    EXPECT_NEAR(events[1].frame, 860, 3);
    // 3002 on every frame once the loop is placed and the instruments have
    // been gone for 7 s: the scissors were last seen at frame 880.
    const Event& success = events[2];
    EXPECT_EQ(success.code, vc::kLoopSuccess);
    EXPECT_NEAR(success.frame, 880 + 7 * 30, 3);
    for (size_t i = 2; i < events.size(); ++i)
        EXPECT_EQ(events[i].code, vc::kLoopSuccess);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const Event& e) { return e.code == vc::kLoopThreadCut; }),
              1);

    const ServerResult& s = success.result;
    const float placement = run.records[success.frame].placement;
    EXPECT_FLOAT_EQ(s.taskValue1, placement);
    EXPECT_NEAR(s.taskValue1, kTiedAboveWaistMm, 1.0);
    // The cut's exercise time, the clock having started with the pusher.
    EXPECT_NEAR(s.taskValue2, (events[1].frame - 25) / 30.0, 0.2);
    EXPECT_EQ(s.points,
              kPoints - 10 * static_cast<int>(placement) + kTimeTarget - static_cast<int>(s.time));
}

// A loop that shows no end: a flat band of thread over the middle bar's
// whole width, the waist mark under it. Along the bar its dark profile has
// no valley, so the tie is measured from end index -1 against the waist, the
// band's top row (frame row 293, the red profile's highest empty row). The
// run succeeds with that placement instead of losing the instruments.
TEST(LoopEndToEnd, LoopWithoutAVisibleEndSucceedsWithItsPlacement) {
    scenes::LoopScript script;
    script.flatLoop = true;
    const RecognisedRun run = recognise(script, kPlacedRunFrames);
    const auto& r = run.records;
    const int placed = firstFrame(r, [](const FrameRecord& f) { return f.loopPlaced != 0; });
    EXPECT_NEAR(placed, 1031, 3);
    ASSERT_GT(placed, 0);
    // The eroded target's box is (308, 111, 238, 248); its bar band runs
    // from frame row 357 (band row 0) upwards, the bar from band row 1.
    const int waist = (357 - 293) - 1;
    const float placement = static_cast<float>(waist + 1) * 86.0f / 248.0f;
    EXPECT_FLOAT_EQ(r[placed].placement, placement);

    const std::vector<Event> events = score(r);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[1].code, vc::kLoopThreadCut);
    const Event& success = events[2];
    EXPECT_EQ(success.code, vc::kLoopSuccess);
    EXPECT_NEAR(success.frame, 880 + 7 * 30, 3);
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_NE(events[i].code, vc::kLoopToolsLost);
    const ServerResult& s = success.result;
    EXPECT_FLOAT_EQ(s.taskValue1, placement);
    EXPECT_EQ(s.points, std::max(0, kPoints - 10 * static_cast<int>(placement) + kTimeTarget -
                                        static_cast<int>(s.time)));
}

// Finishing before the tie is measured scores no placement: the record
// carries -1.0, not a perfect 0 mm.
TEST(LoopEndToEnd, FinishBeforeTheMeasurement) {
    const RecognisedRun& run = placedRun();
    const int finishAt = 950;
    ASSERT_EQ(run.records[finishAt].loopPlaced, 0);
    const std::vector<Event> events = score(run.records, finishAt);
    ASSERT_EQ(events.size(), 3u + (run.records.size() - finishAt - 1));
    const Event& finish = events[2];
    EXPECT_EQ(finish.code, vc::kLoopSuccess);
    EXPECT_EQ(finish.frame, finishAt);
    EXPECT_FLOAT_EQ(finish.result.taskValue1, -1.0f);
}

// The pusher works for a while and leaves; no loop is ever tied. Once the
// loop is followed its flag drops, and 10 s later, with nothing in view or
// moving, the instruments count as lost.
TEST(LoopEndToEnd, InstrumentsLostBeforeTheLoop) {
    scenes::LoopScript script;
    script.pusherUntil = 300;
    script.tiedFrom = INT_MAX;
    script.cutFrom = -1;
    script.scissorsFrom = script.scissorsUntil = 0;
    script.scissorsAgainFrom = script.scissorsAgainUntil = 0;
    const RecognisedRun run = recognise(script, 930);
    const std::vector<Event> events = score(run.records);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].code, vc::kLoopStart);
    // Reported again on every frame, for the caller to end the run on.
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_EQ(events[i].code, vc::kLoopToolsLost);
    // The flag was last raised on the frame before the loop was followed.
    EXPECT_NEAR(events[1].frame, 599 + 10 * 30, 3);
    EXPECT_EQ(events[1].result.points, 0);
    EXPECT_FALSE(run.records.back().loopPlaced);
}

}  // namespace
