// Drives one suture detector the way the detector set and the recogniser
// do, with the instruments given by the test instead of searched: the red
// mask and, once calibrated, the edge masks are rebuilt each frame as the
// suture search would, the tip paths and the history follow the frames, and
// the frame time reaches the detector after its step.
#pragma once

#include "detectors/suture/detect_extracorporeal_suture.h"
#include "detectors/suture/detect_intracorporeal_suture.h"
#include "scoring/tool_path_history.h"
#include "vision/frame_context.h"
#include "visioncore/records.h"

#include "scenes/suture_scene.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>

// One instrument as the tracker would report it.
struct RigTool {
    cv::Point tip;
    cv::Point up;  // a point up the shaft
};

template <class Detector>
struct SutureRig {
    SutureRig() : detector(std::make_unique<Detector>(&context)) { detector->toolPath = &history; }

    void feed(const cv::Mat& frame, std::optional<RigTool> left = std::nullopt,
              std::optional<RigTool> right = std::nullopt) {
        context.update(frame);
        context.updateRedMask();
        if (!context.calibrationEdgeMask.empty())
            context.updateMaskEdges();
        context.leftToolFound = left.has_value();
        context.rightToolFound = right.has_value();
        context.leftTip = left ? left->tip : cv::Point(-1, -1);
        context.rightTip = right ? right->tip : cv::Point(-1, -1);
        context.leftUpPoint = left ? left->up : cv::Point(-1, -1);
        context.rightUpPoint = right ? right->up : cv::Point(-1, -1);
        context.rightTipPath.push_back(context.rightTip);
        context.leftTipPath.push_back(context.leftTip);
        detector->processFrame();
        ToolSample s{};
        auto put = [](const std::optional<RigTool>& t, int32_t& x, int32_t& y, int32_t& ux,
                      int32_t& uy, float& w) {
            if (!t)
                return;
            x = t->tip.x;
            y = t->tip.y;
            ux = t->up.x;
            uy = t->up.y;
            w = 14.0f;
        };
        put(left, s.leftToolTipX, s.leftToolTipY, s.upLeftToolTipX, s.upLeftToolTipY,
            s.pixelWidthLeft);
        put(right, s.rightToolTipX, s.rightToolTipY, s.upRightToolTipX, s.upRightToolTipY,
            s.pixelWidthRight);
        s.elementTime = seconds;
        history.add(s);
        detector->frameTime = seconds;
        seconds += 1.0f / 30.0f;
        ++frames;
    }

    // Feeds frames until the detector has calibrated or `limit` frames passed.
    int calibrate(const cv::Mat& frame, int limit = 40) {
        for (int i = 0; i < limit && !detector->calibrated; ++i)
            feed(frame);
        return frames;
    }

    vc::FrameContext context;
    vc::ToolPathHistory history;
    std::unique_ptr<Detector> detector;
    float seconds = 0.0f;
    int frames = 0;
};

using IntraRig = SutureRig<vc::DetectIntracorporealSuture>;
using ExtraRig = SutureRig<vc::DetectExtracorporealSuture>;

// Test names from the `name` field of a parameter table.
inline auto caseName = [](const auto& info) {
    std::string n = info.param.name;
    std::replace_if(
        n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
        '_');
    return n;
};
