#include "recognition/recognizer.h"
#include "recognition/status_drawing.h"
#include "detectors/circle/detect_all_circle.h"
#include "scenes/circle_scene.h"
#include "scenes/suture_scene.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <vector>

namespace {

struct Planes {
    int blue, green, red;
};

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
    } cases[] = {{500, 52, true}, {500, 50, true},   {2, 2000, true}, {6, 2000, true},
                 {1, 1000, true}, {3, 3000, true},   {4, 4000, true}, {5, 5000, true},
                 {500, 0, false}, {500, 6002, false}};
    // Tasks 2 and 6 have their detector, but it is made on the first frame.
    for (const Case& c : cases) {
        vc::Recognizer recognizer(c.task, 3);
        cv::Mat image(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0));
        vc::drawEventStatus(image, c.code, recognizer, 1.5f);
        const Planes all = countColours(image, 0, 720);
        const Planes line = countColours(image, 50, 100);  // baseline at row 86
        EXPECT_EQ(all.blue, 0) << c.code;
        EXPECT_EQ(all.green, 0) << c.code;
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
    EXPECT_EQ(all.red, top.red);
}

cv::Vec3b at(const cv::Mat& image, int x, int y) { return image.at<cv::Vec3b>(y, x); }

// Once the circle is located the start code shows it as a green ring and,
// below it, the start zone with its caption; all scaled to the drawn image.
TEST(StatusDrawing, CuttingStartShowsTheCircleAndTheStartZone) {
    for (int task : {2, 6}) {
        scenes::CircleCutScript script;
        script.task = task;
        scenes::CircleCutScene scene(script);
        vc::Recognizer recognizer(task, 3);
        const float scale = 1.5f;
        const cv::Vec3b green(0, 255, 0);

        // Before the first frame there is no detector to draw from.
        cv::Mat early(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0));
        vc::drawEventStatus(early, 2000, recognizer, scale);
        EXPECT_EQ(countColours(early, 0, 720).green, 0) << task;
        EXPECT_EQ(countColours(early, 0, 720).blue, 0) << task;

        for (int i = 0; i < 25; ++i)
            recognizer.analyzeFrame(scene.frame(i), i, scenes::frameTime(i));
        const vc::DetectAllCircle* circle = recognizer.detectorSet().circleDetector();
        ASSERT_NE(circle, nullptr);
        ASSERT_GE(circle->calibrationCount, 20) << task;
        const cv::Rect last = task == 6 ? circle->calibrationRects[0] : circle->targetRect();
        cv::Mat image(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0));
        vc::drawEventStatus(image, 2000, recognizer, scale);

        for (const cv::Rect& r : {circle->targetRect(), last}) {
            const cv::Rect s(int(r.x * scale), int(r.y * scale), int(r.width * scale),
                             int(r.height * scale));
            const int cx = s.x + s.width / 2, cy = s.y + s.height / 2;
            EXPECT_EQ(at(image, cx, s.y + 1), green) << task;          // top of the ring
            EXPECT_EQ(at(image, s.x + 1, cy), green) << task;          // its left side
            EXPECT_EQ(at(image, cx, cy), cv::Vec3b(0, 0, 0)) << task;  // open inside
        }
        const cv::Rect zone = vc::DetectAllCircle::startZone(last);
        const int top = int(zone.y * scale), left = int(zone.x * scale);
        EXPECT_EQ(at(image, left + 5, top), green) << task;  // outline inside the zone
        EXPECT_EQ(at(image, left + 5, top - 1), cv::Vec3b(0, 0, 0)) << task;
        const Planes all = countColours(image, 0, 720);
        const Planes caption = countColours(image, top - 12, top + 26);
        EXPECT_GT(caption.blue, 100) << task;
        EXPECT_EQ(all.blue, caption.blue) << task;

        // An image that ends above the zone's bottom gets the ring but no zone.
        const int rows = int((zone.y + zone.height) * scale) - 10;
        cv::Mat cropped(rows, 1280, CV_8UC3, cv::Scalar(0, 0, 0));
        vc::drawEventStatus(cropped, 2000, recognizer, scale);
        EXPECT_EQ(at(cropped, left + 5, top), cv::Vec3b(0, 0, 0)) << task;
        EXPECT_EQ(countColours(cropped, 0, rows).blue, 0) << task;
        EXPECT_GT(countColours(cropped, 0, rows).green, 500) << task;
    }
}

// The located pad: box in green, slit and strip in cyan, the slit column as
// a cyan line and the target line in green, all at the drawing's scale.
TEST(StatusDrawing, SutureStartShowsThePadTheSlitAndTheTargetLine) {
    const cv::Vec3b green(0, 255, 0), cyan(255, 255, 0);
    const scenes::SuturePad pad;
    const cv::Mat frame = scenes::padScene(pad).render();
    for (const auto& [task, code] : {std::pair{4, 4000}, std::pair{5, 5000}}) {
        vc::Recognizer recognizer(task, 3);
        cv::Mat early(480, 854, CV_8UC3, cv::Scalar(0, 0, 0));
        vc::drawEventStatus(early, code, recognizer, 1.0f);
        EXPECT_EQ(countColours(early, 0, 480).green, 0) << task;
        for (int i = 0; i < 20; ++i)
            recognizer.analyzeFrame(frame, i, scenes::frameTime(i));
        for (const int scale : {1, 2}) {
            cv::Mat image(480 * scale, 854 * scale, CV_8UC3, cv::Scalar(0, 0, 0));
            vc::drawEventStatus(image, code, recognizer, static_cast<float>(scale));
            // Pad box (276, 140, 300, 196), strip (306, 220, 240, 64), slit
            // (414, 190, 24, 120) with its column at 437, target line on row 219.
            EXPECT_EQ(at(image, 300 * scale, 140 * scale), green) << task;
            EXPECT_EQ(at(image, 400 * scale, 220 * scale), cyan) << task;
            EXPECT_EQ(at(image, 414 * scale, 250 * scale), cyan) << task;
            EXPECT_EQ(at(image, 437 * scale, 200 * scale), cyan) << task;
            EXPECT_EQ(at(image, 420 * scale, 219 * scale), green) << task;
            EXPECT_EQ(at(image, 500 * scale, 250 * scale), cv::Vec3b(0, 0, 0)) << task;
        }
    }
}

}  // namespace
