/*
 * Counts knots from the flag bits of each frame's record and returns the first result whose test
 * holds, so the order of the tests matters.
 */
#include "scoring/extracorporeal_evaluator.h"

namespace vc {

namespace {
constexpr float kTimeLimit = 600.0f;
constexpr float kKnotSpacing = 10.0f;  // one knot raises the flag on many frames
constexpr float kLostSeconds = 80.0f;
constexpr int kKnotsToTie = 4;
}  // namespace

int ExtracorporealEvaluator::update(float t, const FrameRecord& r) {
    const bool stripLost = r.taskStatus == 1;
    if (t > kTimeLimit && stripLost)
        return kStripLostFinal;
    if (!(r.taskFlag & 2) && knotCount >= kKnotsToTie)
        return kDone;
    // lastKnotTime starts at -10, so the first knot counts at any t above 0; after one at 50 s the
    // next must come past 60 s.
    if ((r.taskFlag & 1) && t - lastKnotTime > kKnotSpacing) {
        ++knotCount;
        lastKnotTime = t;
        return knotCount;
    }
    if (gap(t) > kLostSeconds)
        return stripLost ? kStripLostFinal : kToolsLost;
    if (r.abortRequested)
        return kAbort;
    return stripLost ? kStripLost : kRunning;
}

}  // namespace vc
