// Ligating loop: the loop placed around the target, the thread cut, and the
// instruments withdrawn.
#pragma once

#include "scoring/evaluator_base.h"
#include "visioncore/records.h"

namespace vc {

class EndoLoopEvaluator : public EvaluatorBase {
public:
    enum Result { kRunning = 0, kDone = 2, kThreadCut = 3, kAbort = 4, kToolsLost = -2 };

    explicit EndoLoopEvaluator(ToolPathHistory* h) : EvaluatorBase(h) {}

    // `motion`: a motion bit among the last 20 frames.
    int update(float t, const FrameRecord& r, bool motion);

    float cutTime = -100.0f;  // exercise time of the thread cut (or of the abort)
    bool loopPlaced = false;
    float placement = -100.0f;  // placement in mm at success
    bool cutSeen = false;
    bool loopFlag = false;     // the detector's flag on the current frame
    float flagTime = -100.0f;  // exercise time of the newest frame with the flag
};

}  // namespace vc
