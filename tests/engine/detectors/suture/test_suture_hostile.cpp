// Calibrated suture detectors fed what a run can bring: a pad shifted to
// the frame's edge, regions past the image, frames of another size, broken
// frames. Nothing may throw out of a frame step, and the findings already
// made stay.
#include "suture_rig.h"

#include "recognition/recognizer.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

using scenes::SuturePad;

// Frames that exercise every branch of both detectors' steps.
std::vector<cv::Mat> variedFrames() {
    const SuturePad pad;
    std::vector<cv::Mat> out;
    out.push_back(scenes::padScene(pad).render());
    scenes::Scene stitch = scenes::padScene(pad);
    stitch.add(
        std::make_unique<scenes::ThreadLayer>(std::vector<cv::Point>{{340, 240}, {500, 240}}, 3));
    out.push_back(stitch.render());
    scenes::Scene thread = scenes::padScene(pad);
    thread.add(std::make_unique<scenes::ThreadLayer>(scenes::ExtracorporealRun::threadLine(), 3));
    thread.add(std::make_unique<scenes::KnotLayer>(scenes::Knot{}));
    out.push_back(thread.render());
    return out;
}

// Moves the calibrated geometry so that the regions built from it reach
// past the frame's edges.
template <class Rig>
void pushGeometry(Rig& rig, cv::Point by) {
    auto& d = *rig.detector;
    for (cv::Rect& b : d.padBoxes)
        b += by;
    d.stripRect += by;
    for (cv::Point& p : d.targetLine)
        p += by;
    d.updateWorkRoi();
}

template <class Rig>
void feedAll(Rig& rig, const std::vector<cv::Mat>& frames, int times) {
    const RigTool atSlit{{410, 262}, {200, 330}};
    for (int i = 0; i < times; ++i)
        for (const cv::Mat& f : frames) {
            ASSERT_NO_THROW(rig.feed(f));
            ASSERT_NO_THROW(rig.feed(f, atSlit));
        }
}

TEST(SutureHostile, RegionsPastTheFrameNeverThrow) {
    const std::vector<cv::Mat> frames = variedFrames();
    for (const cv::Point by :
         {cv::Point(500, 0), cv::Point(0, 250), cv::Point(-400, -200), cv::Point(2000, 2000)}) {
        SCOPED_TRACE(testing::Message() << by);
        IntraRig intra;
        intra.calibrate(frames[0]);
        ASSERT_TRUE(intra.detector->calibrated);
        pushGeometry(intra, by);
        feedAll(intra, frames, 2);
        intra.detector->knotCount = 3;  // the motion step with its overlap
        feedAll(intra, frames, 1);
        EXPECT_NO_THROW(intra.detector->updatePlacement());

        ExtraRig extra;
        extra.calibrate(frames[0]);
        ASSERT_TRUE(extra.detector->calibrated);
        pushGeometry(extra, by);
        extra.detector->knotCount = 3;  // the completion state
        extra.detector->knotArmed = true;
        extra.detector->threadCounter = 0;
        extra.seconds += 2.0f;
        feedAll(extra, frames, 2);
    }
}

TEST(SutureHostile, OddFramesThroughTheRecogniser) {
    const std::vector<cv::Mat> frames = variedFrames();
    cv::Mat grey;
    cv::cvtColor(frames[2], grey, cv::COLOR_BGR2GRAY);
    const cv::Mat odd[] = {cv::Mat(),
                           cv::Mat(240, 320, CV_8UC3, cv::Scalar(40, 40, 200)),
                           cv::Mat(1, 1, CV_8UC3, cv::Scalar(0, 0, 0)),
                           grey,
                           cv::Mat(480, 854, CV_16UC3, cv::Scalar(0, 0, 0)),
                           frames[1](cv::Rect(0, 0, 853, 477)).clone()};
    for (int task : {TASK_EXTRACORPOREAL, TASK_INTRACORPOREAL}) {
        vc::Recognizer recognizer(task, 3);
        int n = 0;
        for (; n < 25; ++n)
            recognizer.analyzeFrame(frames[0], n, scenes::frameTime(n));
        for (const cv::Mat& f : odd) {
            for (int i = 0; i < 12; ++i) {
                FrameRecord r{};
                ASSERT_NO_THROW(r = recognizer.analyzeFrame(f, n, scenes::frameTime(n))) << task;
                // Calibration is never undone within a run.
                EXPECT_EQ(r.exerciseReady, 1) << task;
                ++n;
            }
            for (const cv::Mat& g : frames) {
                ASSERT_NO_THROW(recognizer.analyzeFrame(g, n, scenes::frameTime(n)));
                ++n;
            }
        }
    }
}

}  // namespace
