// Drives the peg detector the way the detector set does, with the tool
// fields set by the test instead of the tracker.
#pragma once

#include "detectors/peg/detect_peg_transfer.h"
#include "vision/frame_context.h"

#include "scenes/peg_board_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// An instrument as the tracker would leave it in the context.
struct RigTool {
    cv::Point tip{-1, -1};
    cv::Point up{-1, -1};
};

struct PegRig {
    PegRig() : detector(&context) {}

    void feed(const cv::Mat& frame, RigTool left = RigTool(), RigTool right = RigTool()) {
        context.update(frame);
        context.leftToolFound = left.tip.x >= 0;
        context.rightToolFound = right.tip.x >= 0;
        context.leftTip = left.tip;
        context.leftUpPoint = left.up;
        context.rightTip = right.tip;
        context.rightUpPoint = right.up;
        detector.processFrame();
        ++frames;
    }

    void feedMany(const cv::Mat& frame, int n) {
        for (int i = 0; i < n; ++i)
            feed(frame);
    }

    vc::FrameContext context;
    vc::DetectPegTransfer detector;
    int frames = 0;
};

// The listed pegs of a detector list, without the free slots.
template <size_t N>
std::vector<int> listed(const std::array<int, N>& list) {
    std::vector<int> out;
    for (int p : list)
        if (p >= 0)
            out.push_back(p);
    return out;
}

// What the scene puts on the pegs, as the detector's three lists would hold
// it when every peg is read right.
struct ExpectedLists {
    std::vector<int> colourA, colourB, empty;
};

inline ExpectedLists expectedLists(const scenes::PegLoad& load) {
    ExpectedLists e;
    for (int i = 0; i < scenes::kBoardPegs; ++i) {
        switch (load[static_cast<size_t>(i)]) {
        case scenes::PegObject::A:
            if (e.colourA.size() < 3) {
                e.colourA.push_back(i);
                continue;
            }
            break;
        case scenes::PegObject::B:
            if (e.colourB.size() < 3) {
                e.colourB.push_back(i);
                continue;
            }
            break;
        case scenes::PegObject::None: break;
        }
        if (load[static_cast<size_t>(i)] == scenes::PegObject::None)
            e.empty.push_back(i);
    }
    return e;
}
