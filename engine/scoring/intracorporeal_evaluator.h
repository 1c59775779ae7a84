// Intracorporeal suture: every knot event counts; three knots and the
// instruments withdrawn from a steady thread succeed.
#pragma once

#include "scoring/evaluator_base.h"
#include "visioncore/records.h"

namespace vc {

class IntracorporealEvaluator : public EvaluatorBase {
public:
    // 1 and above: the knot just counted.
    enum Result {
        kRunning = 0,
        kDone = 100,
        kToolsLost = -2,
        kAbort = -3,
        kStripLostFinal = -4,
        kStripLost = -5,
    };
    static constexpr int kTimedKnots = 3;

    explicit IntracorporealEvaluator(ToolPathHistory* h);

    int update(float t, const FrameRecord& r);

    int knotCount = 0;
    float knotTimes[kTimedKnots];  // exercise times of knots 1 to 3, -1 until tied
};

}  // namespace vc
