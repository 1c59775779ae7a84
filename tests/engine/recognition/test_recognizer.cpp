#include "recognition/detector_set.h"
#include "recognition/recognizer.h"
#include "scoring/tool_path_history.h"
#include "tracking/tool_tracker.h"
#include "scenes/instrument.h"
#include "scenes/scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const cv::Point2f kLeftTip(330, 330), kRightTip(524, 330);

cv::Mat workingFrame() {
    scenes::Scene scene;
    scenes::Instrument left, right;
    left.side = scenes::Side::Left;
    left.tip = kLeftTip;
    right.side = scenes::Side::Right;
    right.tip = kRightTip;
    scenes::addInstrument(scene, left);
    scenes::addInstrument(scene, right);
    return scene.render();
}

cv::Mat emptyFrame() { return scenes::Scene().render(); }

// A Recognizer whose exercise has no detector in this engine still tracks
// the instruments, keeps its history and reports the field as not ready;
// none of this may touch a detector.
TEST(Recognizer, EveryTaskTypeRunsWithoutItsDetector) {
    struct Case {
        int task;
        bool history, dark;  // dark: the shaft search (not the suture search) runs
        int exerciseReady;
    } cases[] = {{1, true, true, 0},    {2, true, true, 0},  {3, false, true, 0},
                 {4, true, false, 0},   {5, true, false, 0}, {6, true, true, 0},
                 {500, false, true, 1}, {7, false, true, 0}};
    const cv::Mat frame = workingFrame();
    for (const Case& c : cases) {
        vc::Recognizer recognizer(c.task, 3);
        EXPECT_EQ(recognizer.detectorSet().tracker(), nullptr);  // made on the first frame
        for (int i = 0; i < 8; ++i) {
            const FrameRecord r = recognizer.analyzeFrame(frame, i, scenes::frameTime(i));
            EXPECT_EQ(r.exerciseReady, c.exerciseReady) << c.task;
            EXPECT_EQ(r.taskStage, 0);
            // Flags without a value: the loop's until the loop is followed,
            // the peg transfer's active side once its referee runs without a
            // board (-1); both read 255 in the record.
            const bool unset =
                c.task == TASK_ENDO_LOOP || (c.task == TASK_PEG_TRANSFER && r.toolsReady);
            EXPECT_EQ(r.taskFlag, unset ? 255 : 0) << c.task;
            EXPECT_EQ(r.taskStatus, 0);
            if (!c.dark)
                continue;
            // Where the tips lie is the tracker's business (the cutting tasks
            // search them differently); here both sides must be present.
            EXPECT_GT(r.tools.leftToolTipX, 0) << c.task;
            EXPECT_GT(r.tools.rightToolTipX, 0) << c.task;
            // Ready after more than five frames with an instrument.
            const int toolsReady = c.task == 500 || (c.task != 7 && i >= 5) ? 1 : 0;
            EXPECT_EQ(r.toolsReady, toolsReady) << c.task << " frame " << i;
        }
        EXPECT_EQ(recognizer.history() != nullptr, c.history) << c.task;
        if (c.history) {
            EXPECT_EQ(recognizer.history()->size(), 8) << c.task;
        }
        // The peg transfer, the cutting tasks, the loop and the sutures have
        // their detector, made on the first frame.
        const bool hasDetector = c.task == TASK_PEG_TRANSFER || c.task == TASK_CUTTING ||
                                 c.task == TASK_TWO_CIRCLE || c.task == TASK_ENDO_LOOP ||
                                 c.task == TASK_EXTRACORPOREAL || c.task == TASK_INTRACORPOREAL;
        EXPECT_EQ(recognizer.detectorSet().current() != nullptr, hasDetector) << c.task;
    }
}

TEST(Recognizer, GenericTaskRecordCarriesFrameTimeAndParameter) {
    vc::Recognizer recognizer(TASK_TEMPLATE, 3);
    recognizer.setTaskParameter(400.0f);
    const FrameRecord r = recognizer.analyzeFrame(workingFrame(), 17, 2.5f);
    EXPECT_EQ(r.numFrame, 17);
    EXPECT_FLOAT_EQ(r.seconds, 2.5f);
    EXPECT_FLOAT_EQ(r.tools.elementTime, 2.5f);
    EXPECT_FLOAT_EQ(recognizer.lastSample().elementTime, 2.5f);
    EXPECT_FLOAT_EQ(r.placement, 400.0f);
    EXPECT_EQ(r.exerciseReady, 1);
    EXPECT_EQ(r.toolsReady, 1);
    EXPECT_GT(r.tools.pixelWidthLeft, 20.0f);
    EXPECT_LT(r.tools.pixelWidthLeft, 28.0f);
    EXPECT_GT(r.tools.upLeftToolTipX, 0);
    // Only the generic task copies the parameter.
    vc::Recognizer cutting(TASK_CUTTING, 3);
    cutting.setTaskParameter(400.0f);
    EXPECT_FLOAT_EQ(cutting.analyzeFrame(workingFrame(), 0, 0.0f).placement, 0.0f);
}

// Instruments in one frame and gone in the next: nothing of the earlier frame
// may survive into the later record.
TEST(Recognizer, ToolsOfThePreviousFrameAreCleared) {
    vc::Recognizer recognizer(TASK_TEMPLATE, 3);
    const FrameRecord seen = recognizer.analyzeFrame(workingFrame(), 0, 0.0f);
    ASSERT_GT(seen.tools.leftToolTipX, 0);
    const FrameRecord gone = recognizer.analyzeFrame(emptyFrame(), 1, 1 / 30.0f);
    ToolSample zeros;
    std::memset(&zeros, 0, sizeof zeros);
    zeros.elementTime = 1 / 30.0f;
    EXPECT_EQ(std::memcmp(&gone.tools, &zeros, sizeof zeros), 0);
    const vc::FrameContext& context = recognizer.detectorSet().context();
    EXPECT_FALSE(context.leftToolFound);
    EXPECT_FALSE(context.rightToolFound);
    EXPECT_EQ(context.leftTip.x, -1);
    EXPECT_EQ(context.rightTip.x, -1);
}

// The motion bit reads 0 until eight frames have been seen, then follows the
// change against the previous frame.
TEST(Recognizer, MotionBitFromTheNinthFrame) {
    vc::Recognizer recognizer(TASK_TEMPLATE, 3);
    const cv::Mat frames[2] = {workingFrame(), emptyFrame()};
    for (int i = 0; i < 12; ++i) {
        const FrameRecord r = recognizer.analyzeFrame(frames[i % 2], i, scenes::frameTime(i));
        EXPECT_EQ(r.motion, i >= 8 ? 1 : 0) << "frame " << i;
    }
    // Frame 11 was empty too: a still scene has no motion.
    EXPECT_EQ(recognizer.analyzeFrame(frames[1], 12, scenes::frameTime(12)).motion, 0);
}

TEST(DetectorSet, LoopTaskTrackerInKnotPusherModeFromTheFirstFrame) {
    for (int task : {3, 500}) {
        vc::Recognizer recognizer(task, 3);
        recognizer.analyzeFrame(emptyFrame(), 0, 0.0f);
        ASSERT_NE(recognizer.detectorSet().tracker(), nullptr);
        EXPECT_EQ(recognizer.detectorSet().context().toolMode, task == 3 ? 2 : 0);
        EXPECT_EQ(recognizer.detectorSet().tracker()->bottomEntry, 1);
    }
    vc::Recognizer topEntry(500, 1);  // bit 1 clear: instruments from the top
    topEntry.analyzeFrame(emptyFrame(), 0, 0.0f);
    EXPECT_EQ(topEntry.detectorSet().tracker()->bottomEntry, 0);
}

TEST(Recognizer, MessageIsCutToItsRoom) {
    vc::Recognizer recognizer(TASK_PEG_TRANSFER, 3);
    EXPECT_STREQ(recognizer.message(), "");
    const std::string longText(400, 'm');
    recognizer.setMessage(longText.c_str());
    EXPECT_EQ(std::strlen(recognizer.message()),
              static_cast<std::size_t>(vc::Recognizer::kMessageSize - 1));
    recognizer.setMessage("Error No change instr");
    EXPECT_STREQ(recognizer.message(), "Error No change instr");
    recognizer.setMessage(nullptr);
    EXPECT_STREQ(recognizer.message(), "");
}

// A tip on the left border (x = 0) passes the tracker's tip query; in the
// sample it must read as absent like every other missing side, or "x = 0"
// and "x <= 0" tests downstream would disagree about it.
TEST(Recognizer, TipAtOrLeftOfTheBorderIsAbsent) {
    struct Case {
        int tipX;
        bool present;
    } cases[] = {{0, false}, {-1, false}, {1, true}, {300, true}};
    for (const Case& c : cases) {
        vc::FrameContext context;
        vc::ExerciseFlags flags{};
        vc::ToolTracker tracker(&context, 1, flags);
        context.leftToolFound = context.rightToolFound = true;
        context.leftTip = {c.tipX, 200};
        context.rightTip = {c.tipX + 400, 200};
        context.leftUpPoint = {c.tipX + 50, 230};
        context.rightUpPoint = {c.tipX + 350, 230};
        // Edge lines 10 px above and below the tip: a 20 px shaft.
        vc::LineEquation above{1, 0.0f, 190.0f}, below{1, 0.0f, 210.0f};
        context.leftEdgeLines = {above, below};
        context.rightEdgeLines = {above, below};
        const ToolSample s = vc::sampleTools(tracker);
        EXPECT_EQ(s.leftToolTipX, c.present ? c.tipX : 0) << c.tipX;
        EXPECT_EQ(s.leftToolTipY, c.present ? 200 : 0) << c.tipX;
        EXPECT_EQ(s.upLeftToolTipX, c.present ? c.tipX + 50 : 0) << c.tipX;
        EXPECT_FLOAT_EQ(s.pixelWidthLeft, c.present ? 20.0f : 0.0f) << c.tipX;
        EXPECT_EQ(s.rightToolTipX, c.tipX + 400) << c.tipX;  // the other side stands alone
        EXPECT_FLOAT_EQ(s.pixelWidthRight, 20.0f);
    }
}

}  // namespace
