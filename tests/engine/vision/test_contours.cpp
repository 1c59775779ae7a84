#include "vision/contours.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

// The first outer contour means the first of the tree mode's top level. The
// outer mode must list the same contours in the same order, also with holes
// and islands inside the holes, which it does not trace.
TEST(OuterContours, SameAsTheTopLevelOfTheTree) {
    cv::RNG rng(7);
    for (int round = 0; round < 20; ++round) {
        cv::Mat image(120, 160, CV_8UC1, cv::Scalar(0));
        for (int i = 0; i < 12; ++i) {
            const cv::Point c(rng.uniform(0, 160), rng.uniform(0, 120));
            const int r = rng.uniform(4, 25);
            cv::circle(image, c, r, cv::Scalar(255), cv::FILLED);
            if (r > 10) {
                cv::circle(image, c, r / 2, cv::Scalar(0), cv::FILLED);
                cv::circle(image, c, r / 5, cv::Scalar(255), cv::FILLED);
            }
        }
        std::vector<std::vector<cv::Point>> tree;
        std::vector<cv::Vec4i> hierarchy;
        cv::findContours(image, tree, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
        std::vector<std::vector<cv::Point>> top;
        for (int i = tree.empty() ? -1 : 0; i >= 0; i = hierarchy[i][0])
            top.push_back(tree[i]);
        const cv::Mat before = image.clone();
        EXPECT_EQ(vc::findOuterContours(image), top) << "round " << round;
        EXPECT_EQ(cv::countNonZero(image != before), 0);
    }
    EXPECT_TRUE(vc::findOuterContours(cv::Mat()).empty());
}

}  // namespace
