// Drives the ligating-loop detector the way the detector set does, without
// the tracker: the test says where the instrument tips are, of what kind the
// instruments are and whether the frame moved.
#pragma once

#include "detectors/loop/detect_endo_loop.h"
#include "tracking/tool_tracker.h"
#include "vision/frame_context.h"

#include "scenes/loop_scene.h"

#include "../named_case.h"

#include <opencv2/imgproc.hpp>

const cv::Point kNoTip(-1, -1);

struct LoopRig {
    LoopRig() : detector(&context) {}

    // One frame: the context from the image, one tip-path entry per side,
    // the frame's motion bit as given, then the detector.
    void feed(const cv::Mat& frame, cv::Point left = kNoTip, cv::Point right = kNoTip,
              bool motion = false) {
        context.update(frame);
        context.motionBits.back() = motion;
        context.leftTipPath.push_back(left);
        context.rightTipPath.push_back(right);
        detector.processFrame();
        // As the detector set does after the detectors: the tracker then
        // reads the work mask with the grey frame added.
        cv::add(context.workMask, context.gray, context.workMask);
        ++frames;
    }

    void feedMany(const cv::Mat& frame, int n) {
        for (int i = 0; i < n; ++i)
            feed(frame);
    }

    // The loop is followed only once the run is long: the paths stand for
    // that many earlier frames without instruments.
    void lengthenRun(size_t entries = vc::DetectEndoLoop::kFollowFromEntries) {
        if (context.leftTipPath.size() < entries) {
            context.leftTipPath.resize(entries, kNoTip);
            context.rightTipPath.resize(entries, kNoTip);
        }
    }

    void setKinds(int left, int right) {
        context.leftToolKind = left;
        context.rightToolKind = right;
    }

    vc::FrameContext context;
    vc::DetectEndoLoop detector;
    int frames = 0;
};

// Frames of the storyboard's states, each rendered once.
struct LoopFrames {
    explicit LoopFrames(double loopAboveWaistMm = 0.0) {
        scenes::LoopScript script;
        script.loopAboveWaistMm = loopAboveWaistMm;
        const scenes::LoopScene scene(script);
        target = scene.frame(0);
        tied = scene.frame(script.tiedFrom);
        cutThread = scene.frame(script.cutFrom + 1);
        loopRow = scene.loopRow();
    }
    cv::Mat target;     // the target alone, as at calibration
    cv::Mat tied;       // the loop tied, its thread running up
    cv::Mat cutThread;  // the loop tied, the cut thread's tail beside the target
    double loopRow = 0.0;
};

// The calibrated target of the scene as the detector sees it.
inline LoopRig& calibrated(LoopRig& rig, const cv::Mat& target) {
    rig.feedMany(target, vc::DetectEndoLoop::kCalibrationFrames);
    return rig;
}
