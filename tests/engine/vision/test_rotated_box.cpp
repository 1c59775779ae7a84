/*
 * Checks the conversion of OpenCV rotated rectangles to a form whose angle lies in [-90, 0), first
 * for a given box, then for the box fitted around a point list, then for the four corners taken
 * from that box. Width, height and angle must be read together, because the same rectangle has
 * several descriptions.
 */
#include "vision/rotated_box.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

struct BoxCase {
    cv::RotatedRect box;
    float w, h, angle;
    const char* what;
};

}  // namespace

TEST(RotatedBox, ToLegacyBoxAngleAndSideOrder) {
    const cv::Point2f c(50, 40);
    // A quarter turn between given and expected angle exchanges the sides, a half turn keeps them:
    // 30 - 90 = -60 makes 20 x 8 into 8 x 20, while 150 - 180 = -30 leaves 5 x 9.
    const BoxCase cases[] = {
        {{c, {10, 20}, 90}, 10, 20, -90, "90 becomes -90, sides kept"},
        {{c, {14.142f, 7.071f}, 45}, 7.071f, 14.142f, -45, "45 becomes -45, sides exchanged"},
        {{c, {20, 8}, 30}, 8, 20, -60, "30 becomes -60"},
        {{c, {20, 10}, 0}, 10, 20, -90, "0 is not in [-90, 0)"},
        {{c, {5, 9}, -30}, 5, 9, -30, "already in the older form"},
        {{c, {5, 9}, -90}, 5, 9, -90, "lower bound kept"},
        {{c, {5, 9}, 150}, 5, 9, -30, "half a turn further"},
    };
    for (const BoxCase& t : cases) {
        SCOPED_TRACE(t.what);
        const cv::RotatedRect r = vc::toLegacyBox(t.box);
        EXPECT_FLOAT_EQ(r.center.x, 50);
        EXPECT_FLOAT_EQ(r.center.y, 40);
        EXPECT_NEAR(r.size.width, t.w, 1e-4);
        EXPECT_NEAR(r.size.height, t.h, 1e-4);
        EXPECT_NEAR(r.angle, t.angle, 1e-4);
    }
}

TEST(RotatedBox, MinAreaRectAndCornersInTheOlderConvention) {
    struct Case {
        std::vector<cv::Point> pts;
        float w, h, angle;
        // Compared index by index, so the starting corner and the direction count too. Corner 1 to
        // corner 2 runs along the width: in the tilted case (-2, 8) to (0, 0) has length sqrt(4 +
        // 64) = 8.2462 and angle atan2(-8, 2) = -75.9638 degrees.
        cv::Point2f corners[4];
        const char* what;
    } cases[] = {
        {{{10, 10}, {30, 10}, {30, 20}, {10, 20}},
         10,
         20,
         -90,
         {{30, 20}, {10, 20}, {10, 10}, {30, 10}},
         "upright 20 x 10: 0 degrees"},
        {{{0, 0}, {10, 10}, {5, 15}, {-5, 5}},
         7.0711f,
         14.1421f,
         -45,
         {{5, 15}, {-5, 5}, {0, 0}, {10, 10}},
         "45 degrees"},
        {{{0, 0}, {20, 5}, {18, 13}, {-2, 8}},
         8.2462f,
         20.6155f,
         -75.9638f,
         {{18, 13}, {-2, 8}, {0, 0}, {20, 5}},
         "tilted, long side nearly flat"},
        {{{0, 30}, {10, 30}, {10, 0}, {0, 0}},
         30,
         10,
         -90,
         {{10, 30}, {0, 30}, {0, 0}, {10, 0}},
         "upright 10 wide, 30 tall: width runs along -90 degrees"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        const cv::RotatedRect r = vc::minAreaRectLegacy(t.pts);
        // The range is half open, so a level rectangle has to come out as -90 and not as 0.
        EXPECT_GE(r.angle, -90.f);
        EXPECT_LT(r.angle, 0.f);
        EXPECT_NEAR(r.size.width, t.w, 1e-3);
        EXPECT_NEAR(r.size.height, t.h, 1e-3);
        EXPECT_NEAR(r.angle, t.angle, 1e-3);
        const auto got = vc::legacyBoxCorners(r);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(got[i].x, t.corners[i].x, 1e-3) << i;
            EXPECT_NEAR(got[i].y, t.corners[i].y, 1e-3) << i;
        }
        // The corners come out the same whether the box is given in either form.
        const auto again = vc::legacyBoxCorners(cv::minAreaRect(t.pts));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(cv::norm(again[i] - got[i]), 0.0, 1e-3) << i;
    }
}

TEST(RotatedBox, EmptyPointListGivesAnEmptyBox) {
    const cv::RotatedRect r = vc::minAreaRectLegacy(std::vector<cv::Point>{});
    EXPECT_EQ(r.size.area(), 0.f);
}
