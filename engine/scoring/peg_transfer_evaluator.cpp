#include "scoring/peg_transfer_evaluator.h"

namespace vc {

namespace {
constexpr float kTimeLimit = 600.0f;
constexpr float kLostSeconds = 10.0f;
}  // namespace

// The exercise ends at the last sighting, not at the frame that noticed it.
void PegTransferEvaluator::fixElapsed() {
    const float lastSeen = history->lastSeenTime();
    elapsed = lastSeen - startTime;
    history->setEndTime(lastSeen);
}

int PegTransferEvaluator::update(float t, const FrameRecord& r) {
    penaltyCount = static_cast<int16_t>(r.penaltyCount);
    falls = r.falls;
    if (r.abortRequested) {
        fixElapsed();
        return kAbort;
    }
    int result = judgeStatus != 0 ? kRefereeError : kRunning;
    if (state == kFinished)
        return result;
    // Without a referee error the time limit does not end the exercise.
    if (t > kTimeLimit) {
        fixElapsed();
        if (judgeStatus != 0)
            return kRefereeErrorFinal;
    }
    if (r.taskStage / 10 == 1 && state == kSecondHalf && judgeStatus == 0) {
        fixElapsed();
        state = kFinished;
        result = kDone;
    }
    if (r.toolsIdle || gap(t) > kLostSeconds) {
        fixElapsed();
        return judgeStatus != 0 ? kRefereeErrorFinal : kToolsLost;
    }
    if (state == kFirstHalf && judgeStatus == 0 && r.taskStage == 1) {
        state = kSecondHalf;
        elapsed = history->lastSeenTime() - startTime;
        return kHalfDone;
    }
    return result;
}

}  // namespace vc
