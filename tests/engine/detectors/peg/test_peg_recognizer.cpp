// The peg detector inside a task-1 run: made by the detector set on the
// first frame, its board lock as the record's readiness, the tracked tips
// passed through the detector into the record.
#include "recognition/detector_set.h"
#include "recognition/recognizer.h"
#include "scoring/tool_path_history.h"

#include "peg_rig.h"

#include <opencv2/imgproc.hpp>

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

// A board seen the other way round is found by the mirrored pass, which is a
// successful match as much as a direct one: the thresholds stay where they
// were. Counted as failed, every sixth frame raised the lower threshold (to
// 124 here before the lock, and so for the whole run), which elsewhere lost
// the board and delayed the lock by a second. Drawn at the camera's size,
// the board is resampled on its way to the analysed frame.
TEST(PegTransferRun, MirroredBoardAtCameraSizeLocksOnItsTwentiethFrame) {
    constexpr int kBlankFrames = 15;
    const cv::Size camera(1280, 720);
    const cv::Mat blank = scenes::Scene(camera).render();
    scenes::PegScene scene;
    scene.size = camera;
    scene.layout.corner0 *= 1.5f;
    scene.layout.width *= 1.5;
    scene.layout.mirrored = true;
    const cv::Mat board = scene.render();

    vc::Recognizer recognizer(TASK_PEG_TRANSFER, 3);
    int lockFrame = -1;
    for (int i = 0; i < kBlankFrames + 40; ++i) {
        const FrameRecord r =
            recognizer.analyzeFrame(i < kBlankFrames ? blank : board, i, scenes::frameTime(i));
        if (lockFrame < 0 && r.exerciseReady)
            lockFrame = i;
        const vc::DetectPegTransfer* d = recognizer.detectorSet().pegDetector();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->lowerThreshold, 64) << "frame " << i;
        if (i >= kBlankFrames) {
            EXPECT_FALSE(d->matchFailed) << "frame " << i;
        }
    }
    EXPECT_EQ(lockFrame, kBlankFrames + 19);
    const vc::DetectPegTransfer& d = *recognizer.detectorSet().pegDetector();
    // Matched the other way round: model side 1 lies on the right.
    EXPECT_GT(d.pegPosition(0).x, d.pegPosition(6).x);
}

TEST(PegTransferRun, OtherTasksMakeNoPegDetector) {
    vc::Recognizer recognizer(TASK_CUTTING, 3);
    recognizer.analyzeFrame(scenes::PegScene().render(), 0, 0.0f);
    EXPECT_EQ(recognizer.detectorSet().pegDetector(), nullptr);
}

}  // namespace
