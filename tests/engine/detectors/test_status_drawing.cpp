/*
 * Draws status text onto black images and checks it by counting non-zero pixels per colour
 * channel. Comparing the count for a band of rows with the count for the whole image shows both
 * the colour of the text and that nothing was drawn outside the band.
 */
#include "core/recognizer.h"
#include "core/status_drawing.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <vector>

namespace {

struct Planes {
    int blue, green, red;
};

// Rows run from rowBegin up to but not including rowEnd; cv::split yields the planes in OpenCV's
// blue, green, red order.
Planes countColours(const cv::Mat& image, int rowBegin, int rowEnd) {
    std::vector<cv::Mat> p;
    cv::split(image.rowRange(rowBegin, rowEnd), p);
    return {cv::countNonZero(p[0]), cv::countNonZero(p[1]), cv::countNonZero(p[2])};
}

// The message stands in red with its baseline at 12 % of the height; start
// codes of exercises whose detector is absent add no start drawing.
TEST(StatusDrawing, EventMessageInRedWithoutAbsentDetectorsDrawings) {
    struct Case {
        int task, code;
        bool drawsText;
    } cases[] = {{500, 52, true}, {500, 50, true}, {2, 2000, true}, {6, 2000, true}, {1, 1000, true},
                 {3, 3000, true}, {4, 4000, true}, {5, 5000, true}, {500, 0, false}, {500, 6002, false}};
    for (const Case& c : cases) {
        vc::Recognizer recognizer(c.task, 3);
        cv::Mat image(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0));
        vc::drawEventStatus(image, c.code, recognizer, 1.5f);
        const Planes all = countColours(image, 0, 720);
        const Planes line = countColours(image, 50, 100);  // baseline at row 86
        EXPECT_EQ(all.blue, 0) << c.code;
        EXPECT_EQ(all.green, 0) << c.code;
        // Equal counts mean that no red pixel lies outside rows 50 to 99.
        EXPECT_EQ(all.red, line.red) << c.code;
        if (c.drawsText)
            EXPECT_GT(line.red, 200) << c.code;
        else
            EXPECT_EQ(line.red, 0) << c.code;
    }
}

TEST(StatusDrawing, ElapsedTimeInYellowAtTheTop) {
    cv::Mat image(480, 854, CV_8UC3, cv::Scalar(0, 0, 0));
    vc::drawElapsedTime(image, 12.345f);
    const Planes all = countColours(image, 0, 480);
    const Planes top = countColours(image, 0, 30);  // baseline at row 24
    EXPECT_EQ(all.blue, 0);
    EXPECT_GT(top.green, 100);
    EXPECT_EQ(all.green, top.green);
    // Yellow lights green and red together, so both planes must count the same pixels, all above
    // row 30.
    EXPECT_EQ(all.red, top.red);
}

}  // namespace
