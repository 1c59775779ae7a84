// The peg transfer's start drawing: the search area, and once the board is
// found in the frame its two outlines and the pegs' axes.
#include "recognition/recognizer.h"
#include "recognition/status_drawing.h"
#include "detectors/peg/detect_peg_transfer.h"
#include "scenes/peg_board_scene.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace {

cv::Vec3b at(const cv::Mat& image, cv::Point p) { return image.at<cv::Vec3b>(p); }

int countColour(const cv::Mat& image, const cv::Vec3b& colour) {
    int n = 0;
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            n += image.at<cv::Vec3b>(y, x) == colour ? 1 : 0;
    return n;
}

TEST(PegStartDrawing, SearchAreaOutlinesAndPegAxes) {
    const cv::Mat frame = scenes::PegScene().render();
    vc::Recognizer recognizer(TASK_PEG_TRANSFER, 3);
    for (int i = 0; i < 20; ++i)
        recognizer.analyzeFrame(frame, i, scenes::frameTime(i));
    const vc::DetectPegTransfer* peg = recognizer.detectorSet().pegDetector();
    ASSERT_NE(peg, nullptr);
    ASSERT_TRUE(peg->boardFound);

    const float scale = 1.5f;
    cv::Mat image(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0));
    vc::drawEventStatus(image, 1000, recognizer, scale);
    const cv::Rect& a = peg->searchArea;
    const int right = int(a.x * scale) + int(a.width * scale) - 1;
    EXPECT_EQ(at(image, {right, int((a.y + a.height / 2) * scale)}), cv::Vec3b(0, 255, 0));
    // The peg-top outline is drawn at the whole part of the scale (1): its
    // top side in dark red, its right side in blue.
    const cv::Point c0 = peg->boardCorners[0], c1 = peg->boardCorners[1], c2 = peg->boardCorners[2];
    EXPECT_EQ(at(image, {(c0.x + c1.x) / 2, (c0.y + c1.y) / 2}), cv::Vec3b(0, 0, 128));
    EXPECT_EQ(at(image, {(c1.x + c2.x) / 2, (c1.y + c2.y) / 2}), cv::Vec3b(255, 0, 0));
    // The surface outline at the full scale, in dark blue.
    const cv::Point b0 = peg->baseCorners[0], b3 = peg->baseCorners[3];
    EXPECT_EQ(at(image, {int(b0.x * scale), int((b0.y + b3.y) / 2 * scale)}), cv::Vec3b(128, 0, 0));
    // Each axis from the foot to the top.
    const cv::Point foot = peg->pegBases[4];
    EXPECT_EQ(at(image, {foot.x, foot.y - peg->pegHeight / 2}), cv::Vec3b(255, 0, 0));

    // A frame without the board: the search area alone.
    recognizer.analyzeFrame(scenes::Scene().render(), 20, scenes::frameTime(20));
    ASSERT_FALSE(peg->boardFound);
    cv::Mat bare(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0));
    vc::drawEventStatus(bare, 1000, recognizer, scale);
    EXPECT_EQ(countColour(bare, cv::Vec3b(0, 0, 128)), 0);
    EXPECT_EQ(countColour(bare, cv::Vec3b(128, 0, 0)), 0);
    EXPECT_GT(countColour(bare, cv::Vec3b(0, 255, 0)), 1000);
}

TEST(PegStartDrawing, PegLinesNeedTheDetector) {
    vc::Recognizer recognizer(TASK_PEG_TRANSFER, 3);
    cv::Mat image(480, 854, CV_8UC3, cv::Scalar(0, 0, 0));
    vc::drawPegLines(recognizer, image, 1.0f);
    EXPECT_EQ(cv::countNonZero(image.reshape(1)), 0);
}

}  // namespace
