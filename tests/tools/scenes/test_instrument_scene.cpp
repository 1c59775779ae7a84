#include "scenes/instrument.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

using namespace scenes;

namespace {

struct ShaftCase {
    Side side;
    cv::Point2f tip;
    double angleDeg;
    double tipWidth;
    double noise;
};

// Shaft covered along the segment from a to b: the coverage (0 background,
// 1 shaft grey) of the bilinearly sampled grey, integrated every 0.1 px.
double darkLength(const cv::Mat& gray, cv::Point2f a, cv::Point2f b) {
    const double len = cv::norm(b - a);
    const int steps = static_cast<int>(len * 10);
    double covered = 0.0;
    for (int i = 0; i < steps; ++i) {
        const cv::Point2f p = a + (b - a) * static_cast<float>((i + 0.5) / steps);
        cv::Mat patch;
        cv::getRectSubPix(gray, cv::Size(1, 1), p, patch, CV_32F);
        const double g = patch.at<float>(0, 0);
        covered += std::clamp((190.0 - g) / (190.0 - 40.0), 0.0, 1.0);
    }
    return covered * len / steps;
}

class InstrumentScene : public ::testing::TestWithParam<ShaftCase> {};

}  // namespace

// The drawn shaft must match its truth: dark across the tip width, background
// just past the tip face, dark just behind it.
TEST_P(InstrumentScene, RenderedShaftMatchesTruth) {
    const ShaftCase c = GetParam();
    Scene scene;
    scene.setNoise(c.noise);
    Instrument ins;
    ins.side = c.side;
    ins.tip = c.tip;
    ins.angleDeg = c.angleDeg;
    ins.tipWidth = c.tipWidth;
    ins.entryWidth = c.tipWidth * 1.5;
    addInstrument(scene, ins);
    ASSERT_EQ(instrumentOn(scene, c.side), &scene.layersOf<InstrumentLayer>()[0]->instrument());
    ASSERT_EQ(instrumentOn(scene, c.side == Side::Left ? Side::Right : Side::Left), nullptr);

    cv::Mat gray;
    cv::cvtColor(scene.render(), gray, cv::COLOR_BGR2GRAY);
    ASSERT_EQ(gray.size(), cv::Size(854, 480));

    const cv::Point2f d = ins.towardsEntry();
    const cv::Point2f n = ins.normal();
    const cv::Point2f behind = c.tip + d * 4.f;
    const cv::Point2f beyond = c.tip - d * 4.f;
    EXPECT_LT(gray.at<uchar>(cvRound(behind.y), cvRound(behind.x)), 60);
    EXPECT_GT(gray.at<uchar>(cvRound(beyond.y), cvRound(beyond.x)), 180);

    // Across the shaft 4 px behind the tip the dark run is the width there.
    const float reach = static_cast<float>(c.tipWidth);
    const double across = darkLength(gray, behind - n * reach, behind + n * reach);
    EXPECT_NEAR(across, ins.widthAt(4.0), 0.75);

    // The shaft runs on out of the frame: its far end lies outside.
    const cv::Point2f far = c.tip + d * static_cast<float>(ins.length);
    EXPECT_FALSE(cv::Rect(0, 0, 854, 480).contains(far));
}

INSTANTIATE_TEST_SUITE_P(Shafts, InstrumentScene,
                         ::testing::Values(ShaftCase{Side::Left, {330, 330}, 25, 24, 0},
                                           ShaftCase{Side::Right, {524, 330}, 25, 24, 0},
                                           ShaftCase{Side::Left, {300, 300}, 10, 16, 2},
                                           ShaftCase{Side::Right, {560, 250}, 40, 40, 2}));

TEST(InstrumentScene, FromBottomLeavesThroughTheBottomRowAtTheGivenPlace) {
    const struct {
        Side side;
        double fromCorner;
        double entryX;
    } cases[] = {{Side::Left, 100, 100}, {Side::Right, 100, 753}};
    for (const auto& c : cases) {
        Instrument ins = instrumentFromBottom(c.side, {400, 300}, c.fromCorner, 24, 36);
        const cv::Point2f d = ins.towardsEntry();
        const float t = (479.f - 300.f) / d.y;
        EXPECT_NEAR(400.f + d.x * t, c.entryX, 0.01);
    }
}

TEST(InstrumentScene, NoiseIsMildAndRepeatable) {
    Scene scene;
    scene.setNoise(2.0, 7);
    const cv::Mat a = scene.render();
    const cv::Mat b = scene.render();
    EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0);
    cv::Scalar mean, sd;
    cv::meanStdDev(a, mean, sd);
    EXPECT_NEAR(mean[0], 190.0, 0.2);
    EXPECT_NEAR(sd[0], 2.0, 0.2);
}
