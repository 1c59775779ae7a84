// Scoring server of one run: turns the run's FrameRecords, in frame order,
// into ServerResults (start code, clock, the exercise's events, final
// metrics and the score). One server per run; nothing is shared between
// servers, so runs may be scored on different threads at once.
#pragma once

#include "scoring/cutting_evaluator.h"
#include "scoring/endo_loop_evaluator.h"
#include "scoring/extracorporeal_evaluator.h"
#include "scoring/intracorporeal_evaluator.h"
#include "scoring/peg_transfer_evaluator.h"
#include "visioncore/records.h"
#include "scoring/template_evaluator.h"
#include "scoring/tool_path_history.h"

#include <deque>
#include <memory>

namespace vc {

class RecogServer {
public:
    // The second argument is not used. A task type outside 1 to 6 and 500
    // gives a server whose results all carry code 0.
    explicit RecogServer(int taskType, int unused = 0);
    ~RecogServer();
    RecogServer(const RecogServer&) = delete;
    RecogServer& operator=(const RecogServer&) = delete;

    // The service's target time and number of points; the next score uses
    // the values stored then. Both are 0 until set.
    void setScoring(int timeTarget, int numberOfPoints);

    // One call per frame, frames in order.
    ServerResult evaluate(const FrameRecord& record);

    int taskType() const { return taskType_; }
    float startTime() const { return startTime_; }
    int timeTarget() const { return timeTarget_; }
    int numberOfPoints() const { return numberOfPoints_; }
    const ToolPathHistory& history() const { return history_; }

private:
    ServerResult evaluatePegTransfer(const FrameRecord& r);
    ServerResult evaluateCutting(const FrameRecord& r);
    ServerResult evaluateTemplate(const FrameRecord& r);
    ServerResult evaluateEndoLoop(const FrameRecord& r);
    ServerResult evaluateExtracorporeal(const FrameRecord& r);
    ServerResult evaluateIntracorporeal(const FrameRecord& r);

    EvaluatorBase* evaluator();
    bool armsOn(const FrameRecord& r) const;
    int startCode() const;
    bool clockRunning(EvaluatorBase& e, const FrameRecord& r);
    float elapsed(const FrameRecord& r) const { return r.seconds - startTime_; }

    void addPaths(ServerResult& s) const;
    void addSpeeds(ServerResult& s) const;
    void addUsage(ServerResult& s) const;
    void addSutureFinal(ServerResult& s, const FrameRecord& r, bool success,
                        const EvaluatorBase& e);

    ToolPathHistory history_;
    int taskType_;
    float startTime_ = 0.0f;
    int timeTarget_ = 0;
    int numberOfPoints_ = 0;
    std::deque<bool> motionWindow_;  // motion bits of the last 20 frames (ligating loop)

    // Only the slot of the server's task type is filled.
    std::unique_ptr<EndoLoopEvaluator> endoLoop_;
    std::unique_ptr<CuttingEvaluator> cutting_;
    std::unique_ptr<PegTransferEvaluator> pegTransfer_;
    std::unique_ptr<TemplateEvaluator> template_;
    std::unique_ptr<IntracorporealEvaluator> intracorporeal_;
    std::unique_ptr<ExtracorporealEvaluator> extracorporeal_;
};

}  // namespace vc
