// State every exercise evaluator of a RecogServer shares.
#pragma once

#include "scoring/tool_path_history.h"

namespace vc {

struct EvaluatorBase {
    explicit EvaluatorBase(ToolPathHistory* h) : history(h) {}

    // Time since the newest sample with an instrument, on the exercise clock
    // whose elapsed time is `t`.
    float gap(float t) const { return t - (history->lastSeenTime() - startTime); }

    // Exercise time of the newest sighting.
    float lastSeenElapsed() const { return history->lastSeenTime() - startTime; }

    ToolPathHistory* history;  // the server's, not owned
    bool armed = false;        // the start code has been returned
    bool started = false;      // the clock runs
    float startTime = 0.0f;    // FrameRecord::seconds when the clock started
};

}  // namespace vc
