// Circle cutting (one circle or two): follows the detector's cut stage, its
// precision and the napkin, and ends once the instruments have left the cut
// piece alone.
#pragma once

#include "scoring/evaluator_base.h"
#include "visioncore/records.h"

namespace vc {

class CuttingEvaluator : public EvaluatorBase {
public:
    enum Result {
        kRunning = 0,
        kCircleCut = 1,
        kDone = 2,
        kAbort = 3,
        kToolsLost = -2,
        kNapkinLoose = -4,
    };
    static constexpr int kFinished = 2;
    static constexpr int kPrecisionHistory = 10;

    explicit CuttingEvaluator(ToolPathHistory* h);

    int update(float t, const FrameRecord& r);

    int state = 0;                              // follows the detector's cut stage until kFinished
    float precisionHistory[kPrecisionHistory];  // newest first
    float endTime = 0.0f;                       // the exercise time

private:
    bool precisionSettled() const;
};

}  // namespace vc
