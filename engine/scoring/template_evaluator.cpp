/*
 * Ends the task at the first update whose gap exceeds ten seconds.
 */
#include "scoring/template_evaluator.h"

namespace vc {

int TemplateEvaluator::update(float t) {
    if (gap(t) > 10.0f) {
        elapsed = lastSeenElapsed();
        state = kFinished;
        return kDone;
    }
    return kRunning;
}

}  // namespace vc
