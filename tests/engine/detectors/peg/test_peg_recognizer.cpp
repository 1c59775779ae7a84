// The peg detector inside a task-1 run: made by the detector set on the
// first frame, its board lock as the record's readiness, the tracked tips
// passed through the detector into the record.
#include "recognition/detector_set.h"
#include "recognition/recognizer.h"
#include "scoring/tool_path_history.h"

#include "peg_rig.h"

namespace {

TEST(PegTransferRun, ExerciseReadyFromTheTwentiethBoardDetection) {
    scenes::PegScene scene;
    scene.instruments = {scenes::pegLeftInstrument(), scenes::pegRightInstrument()};
    const cv::Mat frame = scene.render();
    vc::Recognizer recognizer(TASK_PEG_TRANSFER, 3);
    for (int i = 0; i < 24; ++i) {
        const FrameRecord r = recognizer.analyzeFrame(frame, i, scenes::frameTime(i));
        EXPECT_EQ(r.exerciseReady, i >= 19 ? 1 : 0) << "frame " << i;
        EXPECT_EQ(r.toolsReady, i >= 5 ? 1 : 0) << "frame " << i;
        // The tips pass through the detector, which rounds them down to its
        // quarter-size grid.
        ASSERT_GT(r.tools.leftToolTipX, 0) << "frame " << i;
        ASSERT_GT(r.tools.rightToolTipX, 0) << "frame " << i;
        EXPECT_EQ(r.tools.leftToolTipX % 4, 0);
        EXPECT_EQ(r.tools.leftToolTipY % 4, 0);
        EXPECT_NEAR(r.tools.leftToolTipX, 176, 8);
        EXPECT_NEAR(r.tools.leftToolTipY, 368, 8);
        EXPECT_NEAR(r.tools.rightToolTipX, 662, 8);
        EXPECT_NEAR(r.tools.rightToolTipY, 338, 8);
    }
    const vc::DetectorSet& set = recognizer.detectorSet();
    ASSERT_NE(set.pegDetector(), nullptr);
    EXPECT_EQ(set.current(), set.pegDetector());
    EXPECT_EQ(set.pegDetector()->history, recognizer.history());
    EXPECT_EQ(recognizer.history()->size(), 24);
    // The peg transfer does not calibrate: readiness is the board lock.
    EXPECT_FALSE(set.pegDetector()->calibrated);
}

TEST(PegTransferRun, OtherTasksMakeNoPegDetector) {
    vc::Recognizer recognizer(TASK_CUTTING, 3);
    recognizer.analyzeFrame(scenes::PegScene().render(), 0, 0.0f);
    EXPECT_EQ(recognizer.detectorSet().pegDetector(), nullptr);
}

}  // namespace
