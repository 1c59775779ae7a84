/*
 * Stores the times of the first kTimedKnots knots and reports success once they are tied, the
 * thread area is still and the instruments have been away for over 6 seconds.
 */
#include "scoring/intracorporeal_evaluator.h"

namespace vc {

namespace {
constexpr float kTimeLimit = 600.0f;
constexpr float kWithdrawnSeconds = 6.0f;
constexpr float kLostSeconds = 10.0f;
}  // namespace

IntracorporealEvaluator::IntracorporealEvaluator(ToolPathHistory* h) : EvaluatorBase(h) {
    for (float& k : knotTimes)
        k = -1.0f;
}

int IntracorporealEvaluator::update(float t, const FrameRecord& r) {
    const bool stripLost = r.taskStatus == 1;
    if (t > kTimeLimit && stripLost)
        return kStripLostFinal;
    // Bit 1: the thread area is still moving, so the knot may not be done.
    if (!(r.taskFlag & 2) && knotCount >= kTimedKnots && gap(t) > kWithdrawnSeconds)
        return kDone;
    if (r.taskFlag & 1) {
        ++knotCount;
        // Later knots still raise the count and are returned, but their times are not stored,
        // which keeps the index within the timed knots.
        if (knotCount <= kTimedKnots)
            knotTimes[knotCount - 1] = t;
        return knotCount;
    }
    if (gap(t) > kLostSeconds)
        return stripLost ? kStripLostFinal : kToolsLost;
    if (stripLost)
        return kStripLost;
    return r.abortRequested ? kAbort : kRunning;
}

}  // namespace vc
