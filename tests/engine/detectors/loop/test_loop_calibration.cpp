// Calibration of the ligating-loop detector on drawn targets: the target box,
// the waist mark, the mark bar, the trimmed box and the search regions against
// what was drawn, and the runs that must start gathering again.
#include "loop_rig.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using scenes::LoopTarget;

cv::Mat targetFrame(const LoopTarget& t) {
    cv::Mat f(scenes::kFrameHeight, scenes::kFrameWidth, CV_8UC3,
              scenes::LoopColours::background());
    scenes::drawLoopTarget(f, t);
    return f;
}

TEST(LoopCalibration, ValuesOfTheDrawnTarget) {
    const LoopTarget t;
    const cv::Mat frame = targetFrame(t);
    LoopRig rig;
    for (int i = 0; i < 19; ++i) {
        rig.feed(frame);
        ASSERT_FALSE(rig.detector.calibrated) << "frame " << i;
    }
    rig.feed(frame);
    const vc::DetectEndoLoop& d = rig.detector;
    ASSERT_TRUE(d.calibrated);
    EXPECT_EQ(d.calibrationCount, 20);

    // The box is the drawn target grown by the one pixel of dilation.
    const cv::Rect drawn = t.box();
    const cv::Rect box(drawn.x - 1, drawn.y - 1, drawn.width + 2, drawn.height + 2);
    const vc::LoopCalibrationRecord& r = d.calibrationRecords[0];
    EXPECT_EQ(r.targetBox, box);
    // The waist band is centred on the mark's last row met from the top end
    // of the middle third's scan, the mark's lowest row.
    EXPECT_EQ(r.waistBand, cv::Rect(box.x + box.width / 3, t.waistBottom - 2, box.width / 3, 5));
    const int top = t.top() - box.y;  // first full row of the body
    const int span = t.barBottom - box.y - top;
    EXPECT_FLOAT_EQ(r.waistRatio, static_cast<float>(t.waistBottom - box.y - top) / span);

    // The middle bar in the lower 40 % of the box, dilated by one pixel.
    const int cutTop = box.y + static_cast<int>(0.6 * box.height);
    EXPECT_EQ(d.markBar, cv::Rect(t.barX[1] - 1, cutTop + 1, t.barWidth + 2,
                                  static_cast<int>(0.4 * box.height) - 2));
    // Trimmed to the drawn columns; the last column is exclusive of the count.
    EXPECT_EQ(d.targetBox, cv::Rect(drawn.x, box.y, drawn.width - 1, box.height));

    // Regions from the trimmed box with the height down to the dark bottom.
    const int height = drawn.y + drawn.height - box.y;  // first row below the bars
    const int side = static_cast<int>(0.25 * d.targetBox.width + 0.5);
    const int stripWidth = static_cast<int>(0.2 * d.targetBox.width + 0.5);
    const int stripHeight = height + static_cast<int>(0.05 * height);
    const cv::Rect a(d.targetBox.x - side, box.y, stripWidth, stripHeight);
    EXPECT_EQ(d.searchRegions[vc::kLeftStrip], a);
    EXPECT_EQ(d.searchRegions[vc::kRightStrip],
              cv::Rect(d.targetBox.x + d.targetBox.width +
                           static_cast<int>(0.05 * d.targetBox.width + 0.5),
                       box.y, stripWidth, stripHeight));
    const cv::Rect below(
        a.x, box.y + height,
        static_cast<int>(0.1 * d.targetBox.width + 0.5) + d.targetBox.width + 2 * stripWidth, side);
    EXPECT_EQ(d.searchRegions[vc::kBandBelow], below);
    EXPECT_EQ(d.searchRegions[vc::kBandAbove], below - cv::Point(0, side));
}

struct CalibrationCase {
    const char* name;
    std::function<cv::Mat(int)> frame;  // frame i of the run
    int calibratedAt;                   // -1: never within the run
};

void PrintTo(const CalibrationCase& c, std::ostream* os) { *os << c.name; }

class LoopCalibrationRun : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(LoopCalibrationRun, CalibratesOnTwentySteadyRecords) {
    const CalibrationCase& c = GetParam();
    LoopRig rig;
    int at = -1;
    for (int i = 0; i < 60 && at < 0; ++i) {
        rig.feed(c.frame(i));
        if (rig.detector.calibrated)
            at = i;
        // The field counts as ready exactly when calibration ends.
        EXPECT_EQ(rig.detector.calibrationCount >= 20, rig.detector.calibrated) << "frame " << i;
    }
    EXPECT_EQ(at, c.calibratedAt);
}

const cv::Mat& plainTarget() {
    static const cv::Mat f = targetFrame(LoopTarget());
    return f;
}

const cv::Mat& movedTarget() {
    static const cv::Mat f = [] {
        LoopTarget t;
        t.body.x += 30;
        for (int& x : t.barX)
            x += 30;
        return targetFrame(t);
    }();
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    , LoopCalibrationRun,
    ::testing::Values(CalibrationCase{"steady", [](int) { return plainTarget(); }, 19},
                      // Records 9 and 10 lie 30 px apart: the twenty are dropped and the
                      // next twenty, all at the new place, calibrate.
                      CalibrationCase{"moved_while_gathering",
                                      [](int i) { return i < 10 ? plainTarget() : movedTarget(); },
                                      39},
                      // A frame without the target adds no record.
                      CalibrationCase{"target_hidden_once",
                                      [](int i) {
                                          return i == 5 ? cv::Mat(plainTarget().size(), CV_8UC3,
                                                                  scenes::LoopColours::background())
                                                        : plainTarget();
                                      },
                                      20}),
    NamedCase());

}  // namespace
