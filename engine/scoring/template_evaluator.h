// Generic timed task: runs until the instruments have been gone for 10 s.
#pragma once

#include "scoring/evaluator_base.h"

namespace vc {

class TemplateEvaluator : public EvaluatorBase {
public:
    enum Result { kRunning = 0, kDone = 1 };
    enum State { kActive = 0, kFinished = 2 };

    explicit TemplateEvaluator(ToolPathHistory* h) : EvaluatorBase(h) {}

    int update(float t);

    int state = kActive;
    float elapsed = 0.0f;  // exercise time, fixed at the end
};

}  // namespace vc
