#include "scoring/endo_loop_evaluator.h"

namespace vc {

namespace {
constexpr float kWithdrawnSeconds = 7.0f;
constexpr float kLostSeconds = 10.0f;
}  // namespace

int EndoLoopEvaluator::update(float t, const FrameRecord& r, bool motion) {
    loopPlaced = r.loopPlaced != 0;
    if (loopFlag)
        flagTime = t;
    if (r.abortRequested) {
        cutTime = t;
        return kAbort;
    }
    if (r.loopPlaced && gap(t) > kWithdrawnSeconds) {
        placement = r.placement;
        return kDone;
    }
    if (r.threadCut && !cutSeen) {
        cutSeen = true;
        cutTime = t;
        return kThreadCut;
    }
    // Anything still moving in the picture, or the loop flag, means the
    // trainee is still at work even with no instrument tracked.
    if (!r.loopPlaced && gap(t) > kLostSeconds && !motion && t - flagTime > kLostSeconds)
        return kToolsLost;
    return kRunning;
}

}  // namespace vc
