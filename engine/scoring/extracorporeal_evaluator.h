// Extracorporeal suture: counts knots at least 10 s apart; the frame after
// the fourth knot succeeds.
#pragma once

#include "scoring/evaluator_base.h"
#include "visioncore/records.h"

namespace vc {

class ExtracorporealEvaluator : public EvaluatorBase {
public:
    // 1 to 4: the knot just counted.
    enum Result {
        kRunning = 0,
        kDone = 100,
        kToolsLost = -2,
        kStripLost = -3,
        kStripLostFinal = -4,
        kAbort = -5,
    };

    explicit ExtracorporealEvaluator(ToolPathHistory* h) : EvaluatorBase(h) {}

    int update(float t, const FrameRecord& r);

    float lastKnotTime = -10.0f;
    int knotCount = 0;
};

}  // namespace vc
