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

// The knot is dark thread on the white strip. The column and the row with
// the largest grey sums lie on bare strip: of the many equal ones the
// rightmost and the lowest, the region's lower right corner wherever the
// knot lies, about twice the knot's true distance here. The darkest ones run
// through the knot.
TEST(Placement, BrightestColumnAndRowMissTheKnot) {
    Calibrated c;
    const vc::DetectIntracorporealSuture& d = *c.rig.detector;
    const scenes::Knot knot;
    const cv::Mat grey = c.greyWith(knot);
    const cv::Rect& q = d.workRoi;
    const cv::Mat summed = grey(cv::Rect(q.x, q.y, q.width + 1, q.height + 1));
    cv::Mat colSums, rowSums;
    cv::reduce(summed, colSums, 0, cv::REDUCE_SUM, CV_32S);
    cv::reduce(summed, rowSums, 1, cv::REDUCE_SUM, CV_32S);
    auto brightest = [](const cv::Mat& sums, int count) {
        int best = 0;
        for (int i = 1; i < count; ++i)
            if (sums.at<int>(i) >= sums.at<int>(best))
                best = i;
        return best;
    };
    const cv::Point bright(q.x + brightest(colSums, q.width), q.y + brightest(rowSums, q.height));
    EXPECT_EQ(bright, q.br() - cv::Point(1, 1));
    EXPECT_GT(std::abs(bright.x - knot.centre.x), 2 * knot.radius);
    EXPECT_GT(std::abs(bright.y - knot.centre.y), 2 * knot.radius);
    const double truth = c.pad.placementMm(knot.centre);
    EXPECT_GT(c.pad.placementMm(bright), truth + 5.0);

    float mm = -1.0f;
    const cv::Point peak = d.measurePlacement(mm, grey, d.workRoi, d.padBoxes[0]);
    EXPECT_LE(std::abs(peak.x - knot.centre.x), 1);
    EXPECT_LE(std::abs(peak.y - knot.centre.y), 1);
    EXPECT_NEAR(mm, truth, 1.0);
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
