/*
 * Turns each frame's record into a result code and keeps endTime up to date. The state copies the
 * detector's stage until a settled precision with idle tools, or a long gap in sightings after the
 * cut, ends the run. From then on update returns kRunning unless an abort is requested.
 */
#include "scoring/cutting_evaluator.h"

#include <cmath>

namespace vc {

namespace {
constexpr float kTimeLimit = 600.0f;
constexpr float kLostSeconds = 10.0f;
// The trainee takes about two seconds to put the piece down and withdraw
// after the cut; that is not cutting time.
constexpr float kPutDownSeconds = 2.0f;
constexpr double kSettledTolerance = 0.01;
constexpr int kSettledAgreeing = 5;
}  // namespace

CuttingEvaluator::CuttingEvaluator(ToolPathHistory* h) : EvaluatorBase(h) {
    for (float& p : precisionHistory)
        p = -1.0f;
}

// The newest precision and at least five of the nine before it agree.
bool CuttingEvaluator::precisionSettled() const {
    int agreeing = 0;
    for (int i = 1; i < kPrecisionHistory; ++i) {
        if (std::fabs(static_cast<double>(precisionHistory[i]) -
                      static_cast<double>(precisionHistory[0])) < kSettledTolerance)
            ++agreeing;
    }
    return agreeing >= kSettledAgreeing;
}

int CuttingEvaluator::update(float t, const FrameRecord& r) {
    if (r.abortRequested) {
        endTime = t;
        return kAbort;
    }
    const int previous = state;
    if (previous == kFinished)
        return kRunning;
    const bool loose = r.taskFlag == 1;
    if (loose)
        endTime = t;
    if (t > kTimeLimit)
        endTime = t;
    int result = kRunning;
    if (r.taskStage == 1 && previous == 0) {
        result = kCircleCut;
        endTime = t;
    }
    state = r.taskStage;

    // Shifting from the oldest end copies each value before it is overwritten.
    for (int i = kPrecisionHistory - 1; i > 0; --i)
        precisionHistory[i] = precisionHistory[i - 1];
    precisionHistory[0] = r.precision;

    // The -1 fill cannot agree with the positive precision needed here, so at least six frames
    // must have been recorded.
    if (state == 1 && r.precision > 0.0f && history->toolsIdle() && precisionSettled()) {
        state = kFinished;
        endTime -= kPutDownSeconds;
        return kDone;
    }
    if (gap(t) > kLostSeconds) {
        // With the circle already cut, a long absence counts as done. A cut at 120 s gives 118 if
        // nothing later moved endTime.
        if (state == 1) {
            endTime -= kPutDownSeconds;
            state = kFinished;
            return kDone;
        }
        endTime = t;
        return loose ? kNapkinLoose : kToolsLost;
    }
    if (loose) {
        endTime = t;
        return kNapkinLoose;
    }
    return result;
}

}  // namespace vc
