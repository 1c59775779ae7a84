// Drives one cutting detector the way the recogniser does, without the
// tracker: the test says where the instrument tip is, the rig keeps the tip
// paths and the tool-path history in step with the frames.
#pragma once

#include "vision/frame_context.h"
#include "visioncore/records.h"
#include "scoring/tool_path_history.h"
#include "detectors/circle/detect_circle.h"
#include "detectors/circle/detect_two_circle.h"

#include "scenes/circle_scene.h"
#include "circle_case_names.h"

#include <memory>
#include <string>

struct CircleRig {
    explicit CircleRig(int task) {
        if (task == 6) {
            detector = std::make_unique<vc::DetectTwoCircle>(&context);
            detector->marginFactor = vc::DetectTwoCircle::kMarginFactor;
        } else {
            detector = std::make_unique<vc::DetectCircle>(&context);
            detector->marginFactor = vc::DetectCircle::kMarginFactor;
        }
        detector->history = &history;
    }

    // One frame: context, tip paths, detector, then the history and the
    // frame time, so the detector sees the previous frame's time.
    void feed(const cv::Mat& frame, bool tool, cv::Point tip = cv::Point(230, 340)) {
        context.update(frame);
        context.rightTipPath.push_back(cv::Point(-1, -1));
        context.leftTipPath.push_back(tool ? tip : cv::Point(-1, -1));
        detector->processFrame();
        ToolSample s{};
        if (tool) {
            s.leftToolTipX = tip.x;
            s.leftToolTipY = tip.y;
            s.upLeftToolTipX = tip.x - 100;
            s.upLeftToolTipY = tip.y + 40;
            s.pixelWidthLeft = 24.0f;
        }
        s.elementTime = seconds;
        history.add(s);
        detector->frameTime = seconds;
        seconds += 1.0f / 30.0f;
        ++frames;
    }

    // A second passes with no instrument anywhere: the history's newest
    // sighting becomes older than the detector's 0.9 s window.
    void idleSecond() {
        ToolSample s{};
        seconds += 1.0f;
        s.elementTime = seconds;
        history.add(s);
        detector->frameTime = seconds;
    }

    // The cut is followed only once the run is long; the paths stand for
    // that many earlier frames without instruments.
    void lengthenRun(size_t entries = 850) {
        if (context.leftTipPath.size() < entries) {
            context.leftTipPath.resize(entries, cv::Point(-1, -1));
            context.rightTipPath.resize(entries, cv::Point(-1, -1));
        }
    }

    vc::FrameContext context;
    vc::ToolPathHistory history;
    std::unique_ptr<vc::DetectAllCircle> detector;
    float seconds = 0.0f;
    int frames = 0;
};

inline cv::Mat napkinFrame(int height = scenes::kFrameHeight) {
    return cv::Mat(height, scenes::kFrameWidth, CV_8UC3, scenes::CircleColours::napkin());
}
