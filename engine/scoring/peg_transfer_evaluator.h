// Peg transfer: follows the referee's findings (half done, done, errors) and
// the instruments' absence.
#pragma once

#include "scoring/evaluator_base.h"
#include "visioncore/records.h"

#include <cstdint>

namespace vc {

class PegTransferEvaluator : public EvaluatorBase {
public:
    enum Result {
        kRunning = 0,
        kHalfDone = 1,
        kDone = 2,
        kAbort = 3,
        kToolsLost = -2,
        kRefereeErrorFinal = -5,
        kRefereeError = -1234,
    };
    enum State { kFirstHalf = 0, kSecondHalf = 1, kFinished = 2 };

    explicit PegTransferEvaluator(ToolPathHistory* h) : EvaluatorBase(h) {}

    // One frame at exercise time t; moves the history's end time when the
    // exercise time gets fixed.
    int update(float t, const FrameRecord& r);

    int state = kFirstHalf;
    float elapsed = 0.0f;  // exercise time fixed at a state change
    int judgeStatus = 0;   // the referee's error status, never cleared
    int16_t penaltyCount = 0;
    uint8_t falls = 0;

private:
    void fixElapsed();
};

}  // namespace vc
