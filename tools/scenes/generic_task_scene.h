#pragma once

// A run of the generic timed task: an empty field, then both instruments at
// work (the left tip swings sideways, the right one up and down), then the
// field without instruments until the task counts as done.

#include "scenes/instrument.h"
#include "scenes/scene.h"

#include <string>

namespace scenes {

struct GenericTaskScript {
    int firstToolFrame = 30;  // 1.0 s of empty field first
    int toolFrames = 180;     // then 6 s of work
    int totalFrames = 520;    // then more than 10 s without instruments
};

class GenericTaskScene {
public:
    static constexpr double kTipWidth = 24.0;  // shaft width at the tip: 5 mm

    explicit GenericTaskScene(const GenericTaskScript& script = {}) : script_(script) {}

    const GenericTaskScript& script() const { return script_; }
    // Tips on working frame k (0 = the first frame with instruments).
    static cv::Point2f leftTip(int k);
    static cv::Point2f rightTip(int k);
    bool toolsInView(int index) const;

    // Frame `index` at `size`, drawn `scale` times the 854 x 480 layout.
    cv::Mat frame(int index, cv::Size size = {kFrameWidth, kFrameHeight}, float scale = 1.0f) const;
    // Both instruments with the given tips, at `size` and `scale`.
    static cv::Mat toolsFrame(cv::Size size, cv::Point2f left, cv::Point2f right,
                              float scale = 1.0f);

    // Writes the whole run losslessly (FFV1 in AVI) at 30 frames per second.
    bool writeVideo(const std::string& path) const;

private:
    GenericTaskScript script_;
};

}  // namespace scenes
