// The generic timed task from a video file: frames rendered with two moving
// instruments, written losslessly, read back with VideoCapture and run through
// the Recognizer and the scoring server as the programs do.
#include "scoring/recog_server.h"
#include "recognition/recognizer.h"
#include "scenes/instrument.h"
#include "scenes/scene.h"

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kFirstToolFrame = 30;  // 1.0 s of empty field first
constexpr int kToolFrames = 180;     // then 6 s of work
constexpr int kTotalFrames = 520;    // then more than 10 s without instruments
constexpr double kTipWidth = 24.0;   // rendered shaft width at the tip: 5 mm

// Triangle wave of the given amplitude, `step` pixels per frame.
double triangle(int i, double step, double amplitude) {
    const double p = std::fmod(i * step, 4.0 * amplitude);
    if (p < amplitude)
        return p;
    if (p < 3.0 * amplitude)
        return 2.0 * amplitude - p;
    return p - 4.0 * amplitude;
}

// Left tip swings sideways at 3 px per frame, the right one up and down at
// 2.5 px per frame.
cv::Point2f leftTip(int i) { return {static_cast<float>(330.0 + triangle(i, 3.0, 45.0)), 330.0f}; }
cv::Point2f rightTip(int i) { return {524.0f, static_cast<float>(320.0 + triangle(i, 2.5, 25.0))}; }

scenes::Instrument instrument(scenes::Side side, cv::Point2f tip, float scale) {
    scenes::Instrument ins;
    ins.side = side;
    ins.tip = tip * scale;
    ins.tipWidth = kTipWidth * scale;
    ins.entryWidth = 36.0 * scale;
    ins.length = 380.0 * scale;
    return ins;
}

cv::Mat renderFrame(cv::Size size, bool tools, cv::Point2f left, cv::Point2f right,
                    float scale = 1.0f) {
    scenes::Scene scene(size);
    if (tools) {
        scenes::addInstrument(scene, instrument(scenes::Side::Left, left, scale));
        scenes::addInstrument(scene, instrument(scenes::Side::Right, right, scale));
    }
    return scene.render();
}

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
    cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('F', 'F', 'V', '1'), 30.0,
                           cv::Size(scenes::kFrameWidth, scenes::kFrameHeight));
    EXPECT_TRUE(writer.isOpened());
    const cv::Size size(scenes::kFrameWidth, scenes::kFrameHeight);
    const cv::Mat empty = scenes::Scene(size).render();
    for (int i = 0; i < kTotalFrames; ++i) {
        const int k = i - kFirstToolFrame;
        const bool tools = k >= 0 && k < kToolFrames;
        writer.write(tools ? renderFrame(size, true, leftTip(k), rightTip(k)) : empty);
    }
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
            record = recognizer.analyzeFrame(renderFrame(c.frame, true, left, right, c.drawScale),
                                             i, scenes::frameTime(i));
        EXPECT_EQ(recognizer.detectorSet().context().frame.size(), c.analysed) << c.frame;
        // Drawn at the analysed size times the scale, so found where drawn at 854 x 480.
        EXPECT_NEAR(record.tools.leftToolTipX, left.x, 3.0) << c.frame;
        EXPECT_NEAR(record.tools.leftToolTipY, left.y, 3.0) << c.frame;
        EXPECT_NEAR(record.tools.rightToolTipX, right.x, 3.0) << c.frame;
        EXPECT_NEAR(record.tools.rightToolTipY, right.y, 3.0) << c.frame;
    }
}

}  // namespace
