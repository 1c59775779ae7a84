// A knot's placement in millimetres against the target line across the slit,
// measured on drawn knots.
#include "suture_rig.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

using scenes::SuturePad;

struct Calibrated {
    Calibrated() { rig.calibrate(scenes::padScene(pad).render()); }

    cv::Mat greyWith(const scenes::Knot& knot) const {
        scenes::Scene scene = scenes::padScene(pad);
        scene.add(std::make_unique<scenes::KnotLayer>(knot));
        cv::Mat grey;
        cv::cvtColor(scene.render(), grey, cv::COLOR_BGR2GRAY);
        return grey;
    }

    SuturePad pad;
    IntraRig rig;
};

TEST(Placement, DrawnKnotsAgainstTheTruth) {
    Calibrated c;
    const vc::DetectIntracorporealSuture& d = *c.rig.detector;
    ASSERT_TRUE(d.calibrated);
    for (const cv::Point centre : {cv::Point(426, 250), cv::Point(415, 238), cv::Point(440, 262),
                                   cv::Point(408, 270), cv::Point(426, 232)}) {
        scenes::Knot knot;
        knot.centre = centre;
        float mm = -1.0f;
        const cv::Point peak = d.measurePlacement(mm, c.greyWith(knot), d.workRoi, d.padBoxes[0]);
        EXPECT_LE(cv::norm(peak - centre), 2.0) << centre << " peak " << peak;
        EXPECT_NEAR(mm, c.pad.placementMm(centre), 1.0) << centre;
    }
}

// The knot is dark thread on the white strip. The column with the largest
// grey sum lies on bare strip, as far from the knot as the region allows; the
// darkest one runs through the knot.
TEST(Placement, BrightestColumnMissesTheKnot) {
    Calibrated c;
    const vc::DetectIntracorporealSuture& d = *c.rig.detector;
    const scenes::Knot knot;
    const cv::Mat grey = c.greyWith(knot);
    cv::Mat sums;
    cv::reduce(grey(d.workRoi), sums, 0, cv::REDUCE_SUM, CV_32S);
    int brightest = 0;
    for (int i = 0; i < sums.cols; ++i)
        if (sums.at<int>(i) >= sums.at<int>(brightest))
            brightest = i;
    EXPECT_GT(std::abs(d.workRoi.x + brightest - knot.centre.x), 2 * knot.radius);
    float mm = -1.0f;
    const cv::Point peak = d.measurePlacement(mm, grey, d.workRoi, d.padBoxes[0]);
    EXPECT_LE(std::abs(peak.x - knot.centre.x), 1);
}

TEST(Placement, ScaleAndDegenerateRegions) {
    IntraRig rig;
    vc::DetectIntracorporealSuture& d = *rig.detector;
    d.targetLine = {cv::Point(100, 50), cv::Point(120, 50)};  // midpoint (110, 50)
    cv::Mat grey(200, 200, CV_8UC1, cv::Scalar(230));
    grey.at<uchar>(50, 110) = 20;
    const cv::Rect reference(0, 0, 200, 128);  // 128 px stand for 64 mm
    float mm = -1.0f;
    EXPECT_EQ(d.measurePlacement(mm, grey, {100, 40, 20, 20}, reference), cv::Point(110, 50));
    EXPECT_FLOAT_EQ(mm, 0.0f);
    grey.at<uchar>(50, 110) = 230;
    grey.at<uchar>(56, 118) = 20;  // 10 px from the midpoint
    d.measurePlacement(mm, grey, {100, 40, 20, 20}, reference);
    EXPECT_FLOAT_EQ(mm, 5.0f);

    // Regions outside the image measure nothing and keep the value.
    mm = -1.0f;
    EXPECT_EQ(d.measurePlacement(mm, grey, {300, 300, 20, 20}, reference), cv::Point(-1, -1));
    EXPECT_EQ(d.measurePlacement(mm, grey, {10, 10, 0, 0}, reference), cv::Point(-1, -1));
    EXPECT_FLOAT_EQ(mm, -1.0f);
    // A region reaching past the image is cut to it.
    EXPECT_NO_THROW(d.measurePlacement(mm, grey, {190, 190, 40, 40}, reference));
    EXPECT_GE(mm, 0.0f);
}

}  // namespace
