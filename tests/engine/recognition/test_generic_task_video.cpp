// The generic timed task from a video file: frames rendered with two moving
// instruments, written losslessly, read back with VideoCapture and run through
// the Recognizer and the scoring server as the programs do.
#include "scoring/recog_server.h"
#include "recognition/recognizer.h"
#include "scenes/generic_task_scene.h"

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const scenes::GenericTaskScene kScene;
const int kFirstToolFrame = kScene.script().firstToolFrame;
const int kToolFrames = kScene.script().toolFrames;
constexpr double kTipWidth = scenes::GenericTaskScene::kTipWidth;

cv::Point2f leftTip(int k) { return scenes::GenericTaskScene::leftTip(k); }
cv::Point2f rightTip(int k) { return scenes::GenericTaskScene::rightTip(k); }

double pathMm(cv::Point2f (*tip)(int)) {
    double px = 0;
    for (int i = 1; i < kToolFrames; ++i)
        px += cv::norm(tip(i) - tip(i - 1));
    return px * 5.0 / kTipWidth;
}

std::string writeVideo() {
    // One file per process: several builds may run this test at once.
    const std::string path =
        ::testing::TempDir() + "generic_task_" + std::to_string(::getpid()) + ".avi";
    EXPECT_TRUE(kScene.writeVideo(path));
    return path;
}

TEST(GenericTaskVideo, StartClockSuccessAndMetricsMatchTheRenderedMotion) {
    const std::string path = writeVideo();
    cv::VideoCapture capture(path, cv::CAP_FFMPEG);
    ASSERT_TRUE(capture.isOpened());
    std::remove(path.c_str());  // the open capture keeps reading it

    vc::Recognizer recognizer(TASK_TEMPLATE, 3);
    recognizer.setTaskParameter(400.0f);
    vc::RecogServer server(TASK_TEMPLATE);
    std::vector<int> codes;
    ServerResult success{};
    int successFrame = -1, firstToolRecord = -1;
    float clockStart = -1.0f;
    cv::Mat frame;
    for (int i = 0; capture.read(frame); ++i) {
        const float seconds = scenes::frameTime(i);
        const FrameRecord record = recognizer.analyzeFrame(frame, i, seconds);
        EXPECT_EQ(record.exerciseReady, 1);
        EXPECT_EQ(record.toolsReady, 1);
        EXPECT_FLOAT_EQ(record.placement, 400.0f);
        if (firstToolRecord < 0 &&
            (record.tools.leftToolTipX != 0 || record.tools.rightToolTipX != 0))
            firstToolRecord = i;
        const ServerResult result = server.evaluate(record);
        if (clockStart < 0 && firstToolRecord >= 0)
            clockStart = server.startTime();
        if (result.eventCode != 0)
            codes.push_back(result.eventCode);
        if (result.eventCode == 52 && successFrame < 0) {
            success = result;
            successFrame = i;
        }
        const int k = i - kFirstToolFrame;
        if (k >= 0 && k < kToolFrames) {
            // Both tips followed in every working frame, at the rendered spot.
            EXPECT_NEAR(record.tools.leftToolTipX, leftTip(k).x, 3.0) << "frame " << i;
            EXPECT_NEAR(record.tools.leftToolTipY, leftTip(k).y, 3.0) << "frame " << i;
            EXPECT_NEAR(record.tools.rightToolTipX, rightTip(k).x, 3.0) << "frame " << i;
            EXPECT_NEAR(record.tools.rightToolTipY, rightTip(k).y, 3.0) << "frame " << i;
        } else {
            EXPECT_EQ(record.tools.leftToolTipX, 0) << "frame " << i;
            EXPECT_EQ(record.tools.rightToolTipX, 0) << "frame " << i;
        }
    }
    // Start on the first frame, success once, nothing else.
    EXPECT_EQ(codes, (std::vector<int>{50, 52}));
    EXPECT_EQ(firstToolRecord, kFirstToolFrame);
    EXPECT_FLOAT_EQ(clockStart, scenes::frameTime(kFirstToolFrame));

    // Success once more than 10 s have passed since the last instrument.
    const float lastSeen = scenes::frameTime(kFirstToolFrame + kToolFrames - 1);
    ASSERT_GT(successFrame, 0);
    EXPECT_GT(scenes::frameTime(successFrame) - lastSeen, 10.0f);
    EXPECT_LE(scenes::frameTime(successFrame - 1) - lastSeen, 10.0f);
    const float workTime = lastSeen - clockStart;
    EXPECT_NEAR(success.time, workTime, 1e-3);
    EXPECT_EQ(success.points, 100 - static_cast<int>(workTime));

    const double leftPath = pathMm(leftTip), rightPath = pathMm(rightTip);
    const double leftSpeed = 3.0 * 30.0 * 5.0 / kTipWidth,
                 rightSpeed = 2.5 * 30.0 * 5.0 / kTipWidth;
    EXPECT_NEAR(success.pathLeft, leftPath, 0.1 * leftPath);
    EXPECT_NEAR(success.pathRight, rightPath, 0.1 * rightPath);
    EXPECT_NEAR(success.speedLeft, leftSpeed, 0.1 * leftSpeed);
    EXPECT_NEAR(success.speedRight, rightSpeed, 0.1 * rightSpeed);
    EXPECT_NEAR(success.maxSpeedLeft, leftSpeed, 0.1 * leftSpeed);
    EXPECT_NEAR(success.maxSpeedRight, rightSpeed, 0.1 * rightSpeed);
    std::remove(path.c_str());
}

// Frames wider than 854 are analysed at 854 x 480; narrower ones at their own
// size. Tip coordinates are in analysed pixels.
TEST(RecognizerFrameSize, WideFramesScaledNarrowOnesKept) {
    struct Case {
        cv::Size frame;
        float drawScale;
        cv::Size analysed;
    } cases[] = {
        {{1280, 720}, 1.5f, {854, 480}},
        {{854, 480}, 1.0f, {854, 480}},
        {{800, 600}, 1.0f, {800, 600}},
        {{1920, 1080}, 2.25f, {854, 480}},
    };
    for (const Case& c : cases) {
        vc::Recognizer recognizer(TASK_TEMPLATE, 3);
        FrameRecord record{};
        const cv::Point2f left(330, 330), right(524, 330);
        for (int i = 0; i < 3; ++i)
            record = recognizer.analyzeFrame(
                scenes::GenericTaskScene::toolsFrame(c.frame, left, right, c.drawScale), i,
                scenes::frameTime(i));
        EXPECT_EQ(recognizer.detectorSet().context().frame.size(), c.analysed) << c.frame;
        // Drawn at the analysed size times the scale, so found where drawn at 854 x 480.
        EXPECT_NEAR(record.tools.leftToolTipX, left.x, 3.0) << c.frame;
        EXPECT_NEAR(record.tools.leftToolTipY, left.y, 3.0) << c.frame;
        EXPECT_NEAR(record.tools.rightToolTipX, right.x, 3.0) << c.frame;
        EXPECT_NEAR(record.tools.rightToolTipY, right.y, 3.0) << c.frame;
    }
}

}  // namespace
