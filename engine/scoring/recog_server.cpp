/*
 * Turns frame records, one at a time, into results for the exercise chosen at construction.
 * evaluate adds the tools to the history, arms the evaluator and then passes the frame to the
 * method for the task, which waits for the clock, runs the evaluator and maps its state to an
 * event code. A frame that ends a run also gets paths, speeds and, on success, a score; other
 * frames carry at most an event and the time. History, evaluator and clock persist between calls,
 * so frames must come in order. The end time has to be set on the history before the metrics are
 * read.
 */
#include "scoring/recog_server.h"

#include "scoring/event_codes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vc {

namespace {

constexpr std::size_t kMotionFrames = 20;
constexpr float kUsageSegmentSeconds = 2.0f;
// A suture's knot is tied a moment before the instruments leave the picture.
constexpr float kSutureWithdrawSeconds = 0.7f;
constexpr int kPointsMax = 32767;

// Every field starts as zero bytes, so whatever a path through the evaluate methods does not fill
// in is reported as 0. ServerResult must stay plain data for the memset to be valid.
ServerResult emptyResult() {
    ServerResult s;
    std::memset(&s, 0, sizeof s);
    return s;
}

// An x of exactly 0 counts as no tip; y is not looked at, and one visible tip is enough.
bool hasTip(const FrameRecord& r) {
    return r.tools.leftToolTipX != 0 || r.tools.rightToolTipX != 0;
}

// Whole seconds (or points) of a float, towards zero; wide enough that no
// score term overflows.
long long whole(float x) {
    // Converting NaN, infinity or a value beyond the integer's range would be undefined, hence
    // this test and the clamp below. 12.9 gives 12 and -12.9 gives -12.
    if (!std::isfinite(x))
        return 0;
    const double d = std::trunc(static_cast<double>(x));
    return static_cast<long long>(std::clamp(d, -1e12, 1e12));
}

// Scores never go below 0; one too large for the 16-bit field keeps its
// largest value instead of wrapping.
int16_t points(long long score) {
    // A score of -40 becomes 0 and one of 40000 becomes 32767.
    return static_cast<int16_t>(std::clamp<long long>(score, 0, kPointsMax));
}

int pegErrorCode(int judgeStatus, bool final) {
    int code;
    switch (judgeStatus) {
    case 1: code = kPegTwoObjects; break;
    case 102: code = kPegNoChange; break;
    case 103: code = kPegWrongGet; break;
    case 104: code = kPegWrongUp; break;
    case 105: code = kPegTooManyLost; break;
    default: code = kPegTaskFails; break;
    }
    // One offset serves all the codes, so the final codes must keep the same order and spacing as
    // the running ones in event_codes.h.
    return final ? code + (kPegTwoObjectsFinal - kPegTwoObjects) : code;
}

}  // namespace

// At most one evaluator is created, and an unknown task type leaves all of them null. Each
// evaluator is handed the address of history_, so this object must stay in place while they are in
// use.
RecogServer::RecogServer(int taskType, int /*unused*/) : taskType_(taskType) {
    switch (taskType) {
    case TASK_PEG_TRANSFER: pegTransfer_.reset(new PegTransferEvaluator(&history_)); break;
    case TASK_CUTTING:
    case TASK_TWO_CIRCLE: cutting_.reset(new CuttingEvaluator(&history_)); break;
    case TASK_ENDO_LOOP: endoLoop_.reset(new EndoLoopEvaluator(&history_)); break;
    case TASK_EXTRACORPOREAL: extracorporeal_.reset(new ExtracorporealEvaluator(&history_)); break;
    case TASK_INTRACORPOREAL: intracorporeal_.reset(new IntracorporealEvaluator(&history_)); break;
    case TASK_TEMPLATE: template_.reset(new TemplateEvaluator(&history_)); break;
    default: break;
    }
}

RecogServer::~RecogServer() = default;

void RecogServer::setScoring(int timeTarget, int numberOfPoints) {
    timeTarget_ = timeTarget;
    numberOfPoints_ = numberOfPoints;
}

// Null means the task type has no evaluator; evaluate then returns an empty result after adding
// the tools to the history.
EvaluatorBase* RecogServer::evaluator() {
    if (pegTransfer_)
        return pegTransfer_.get();
    if (cutting_)
        return cutting_.get();
    if (endoLoop_)
        return endoLoop_.get();
    if (extracorporeal_)
        return extracorporeal_.get();
    if (intracorporeal_)
        return intracorporeal_.get();
    if (template_)
        return template_.get();
    return nullptr;
}

// Cutting arms on either flag and the template exercise on its first frame; the others wait for
// exerciseReady.
bool RecogServer::armsOn(const FrameRecord& r) const {
    switch (taskType_) {
    case TASK_CUTTING:
    case TASK_TWO_CIRCLE: return r.exerciseReady || r.toolsReady;
    case TASK_TEMPLATE: return true;
    default: return r.exerciseReady != 0;
    }
}

int RecogServer::startCode() const {
    switch (taskType_) {
    case TASK_PEG_TRANSFER: return kPegStart;
    case TASK_CUTTING:
    case TASK_TWO_CIRCLE: return kCutStart;
    case TASK_ENDO_LOOP: return kLoopStart;
    case TASK_EXTRACORPOREAL: return kExtraStart;
    case TASK_INTRACORPOREAL: return kIntraStart;
    case TASK_TEMPLATE: return kTemplateStart;
    default: return kEventNone;
    }
}

// Starts the clock on the first frame that shows the instruments; that frame
// and every frame before it report nothing.
bool RecogServer::clockRunning(EvaluatorBase& e, const FrameRecord& r) {
    if (e.started)
        return true;
    bool starts;
    // The sutures start on toolsReady alone and the template exercise on a visible tip alone; the
    // others need both in the same frame.
    switch (taskType_) {
    case TASK_EXTRACORPOREAL:
    case TASK_INTRACORPOREAL: starts = r.toolsReady != 0; break;
    case TASK_TEMPLATE: starts = hasTip(r); break;
    default: starts = r.toolsReady && hasTip(r); break;
    }
    if (starts) {
        e.started = true;
        // The server and the evaluator keep the same start, so that times taken from either side
        // agree.
        startTime_ = r.seconds;
        e.startTime = r.seconds;
    }
    return false;
}

ServerResult RecogServer::evaluate(const FrameRecord& record) {
    ServerResult s = emptyResult();
    // This runs before any early return, so the history also holds the frames from before arming
    // and before the clock start.
    history_.add(record.tools);
    EvaluatorBase* e = evaluator();
    if (!e)
        return s;

    if (taskType_ == TASK_ENDO_LOOP) {
        // The window keeps the motion flags of the latest 20 frames. It is filled before arming
        // too, so evaluateEndoLoop can already look back when the clock starts.
        if (motionWindow_.size() >= kMotionFrames)
            motionWindow_.pop_front();
        motionWindow_.push_back(record.motion != 0);
    }

    if (!e->armed) {
        // The arming frame is not evaluated otherwise: the clock starts on a
        // later frame at the earliest.
        if (armsOn(record)) {
            e->armed = true;
            s.eventCode = static_cast<uint16_t>(startCode());
        }
        return s;
    }

    switch (taskType_) {
    case TASK_PEG_TRANSFER: return evaluatePegTransfer(record);
    case TASK_CUTTING:
    case TASK_TWO_CIRCLE: return evaluateCutting(record);
    case TASK_ENDO_LOOP: return evaluateEndoLoop(record);
    case TASK_EXTRACORPOREAL: return evaluateExtracorporeal(record);
    case TASK_INTRACORPOREAL: return evaluateIntracorporeal(record);
    case TASK_TEMPLATE: return evaluateTemplate(record);
    default: return s;
    }
}

void RecogServer::addPaths(ServerResult& s) const { history_.pathLengths(s.pathLeft, s.pathRight); }

void RecogServer::addSpeeds(ServerResult& s) const {
    s.speedLeft = history_.speed(ToolPathHistory::kLeft, s.maxSpeedLeft);
    s.speedRight = history_.speed(ToolPathHistory::kRight, s.maxSpeedRight);
}

// s.time is an input here, so callers must set the final time first.
void RecogServer::addUsage(ServerResult& s) const {
    s.usageShare = history_.usage(kUsageSegmentSeconds, s.time, s.usageTimeShare);
}

ServerResult RecogServer::evaluatePegTransfer(const FrameRecord& r) {
    ServerResult s = emptyResult();
    PegTransferEvaluator& ev = *pegTransfer_;
    if (!clockRunning(ev, r))
        return s;

    if (r.finishRequested)
        history_.setEndTime(r.tools.elementTime);
    const float t = elapsed(r);
    s.time = t;
    // Only a positive status is stored, so a later frame with status 0 does not clear an error. It
    // is set before update, which reads it.
    if (r.taskStatus > 0)
        ev.judgeStatus = r.taskStatus;
    int state = ev.update(t, r);
    // The order decides which outcome wins: a requested finish overrides idle tools, and idle
    // tools override whatever update returned.
    if (r.toolsIdle)
        state = PegTransferEvaluator::kToolsLost;
    if (r.finishRequested)
        state = PegTransferEvaluator::kDone;

    switch (state) {
    case PegTransferEvaluator::kHalfDone: s.eventCode = kPegHalfDone; return s;
    case PegTransferEvaluator::kRefereeError:
        s.eventCode = static_cast<uint16_t>(pegErrorCode(ev.judgeStatus, false));
        return s;
    case PegTransferEvaluator::kDone: {
        s.eventCode = kPegSuccess;
        // An elapsed of 0 means that no state change has fixed the time yet, so the time of this
        // frame is used.
        s.time = ev.elapsed != 0.0f ? ev.elapsed : t;
        addPaths(s);
        s.taskValue1 = ev.penaltyCount;
        s.taskValue2 = ev.falls;
        // The integer division rounds down: 1 penalty costs 8 points, 2 cost 16 and 12 cost 100.
        // With 100 points, a target of 300, 2 penalties and 120.8 s, the score is 100 - 16 + 300 -
        // 120 = 264.
        const long long penalty = static_cast<long long>(ev.penaltyCount) * 100 / 12;
        s.points =
            points(static_cast<long long>(numberOfPoints_) - penalty + timeTarget_ - whole(s.time));
        addSpeeds(s);
        return s;
    }
    case PegTransferEvaluator::kRefereeErrorFinal:
        s.eventCode = static_cast<uint16_t>(pegErrorCode(ev.judgeStatus, true));
        break;
    case PegTransferEvaluator::kToolsLost: s.eventCode = kPegToolsLost; break;
    case PegTransferEvaluator::kAbort: s.eventCode = kPegAbort; break;
    default: return s;
    }
    // The ends without success share this part: -1 marks the task values as not measured, and the
    // points stay 0.
    s.taskValue1 = -1.0f;
    s.taskValue2 = -1.0f;
    s.time = ev.elapsed;
    addPaths(s);
    addSpeeds(s);
    return s;
}

ServerResult RecogServer::evaluateCutting(const FrameRecord& r) {
    ServerResult s = emptyResult();
    CuttingEvaluator& ev = *cutting_;
    if (!clockRunning(ev, r))
        return s;

    if (r.finishRequested)
        history_.setEndTime(r.tools.elementTime);
    const float t = elapsed(r);
    s.time = t;
    int state = ev.update(t, r);
    // While the exercise runs on, the end time is left alone here; the circle cut sets it in its
    // own case below.
    if (state != CuttingEvaluator::kRunning && state != CuttingEvaluator::kCircleCut)
        history_.setEndTime(r.tools.elementTime);
    // A requested finish counts as done whatever update found, but it scores points only if the
    // precision test below passes.
    if (r.finishRequested)
        state = CuttingEvaluator::kDone;

    switch (state) {
    case CuttingEvaluator::kRunning: return s;
    case CuttingEvaluator::kCircleCut:
        s.eventCode = kCutCircleCut;
        history_.setEndTime(r.tools.elementTime);
        return s;
    case CuttingEvaluator::kDone: s.eventCode = kCutSuccess; break;
    case CuttingEvaluator::kToolsLost: s.eventCode = kCutToolsLost; break;
    case CuttingEvaluator::kNapkinLoose: s.eventCode = kCutNapkinLoose; break;
    case CuttingEvaluator::kAbort: s.eventCode = kCutAbort; break;
    default: return s;
    }

    history_.setEndTime(r.tools.elementTime);
    addPaths(s);
    s.precision = -1.0f;
    // A finish requested before anything fixed the exercise time reports the
    // time of the request, not 0. Any other end keeps the fixed time, even
    // when that is 0 (a cut exactly 2 s after the clock start).
    s.time = r.finishRequested && ev.endTime == 0.0f ? t : ev.endTime;
    if (s.eventCode == kCutSuccess) {
        s.precision = r.precision;
        // Nothing to score before the cut, nor while the precision is
        // unmeasured (-100 or -1). The two-circle exercise publishes no
        // precision (0.0 after its cut) and is scored on its time alone.
        const bool cut = r.taskStage == 1;
        if (r.precision > 0.0f || (cut && r.precision == 0.0f)) {
            // Both roundings add 0.5 before truncating. A precision of 0.75, 95.6 s, a target of
            // 300 and 100 points give 75 - 96 + 300 + 100 - 100 = 279.
            s.points = points(whole(r.precision * 100.0f + 0.5f) - whole(s.time + 0.5f) +
                              timeTarget_ + numberOfPoints_ - 100);
        }
    }
    addSpeeds(s);
    addUsage(s);
    return s;
}

ServerResult RecogServer::evaluateTemplate(const FrameRecord& r) {
    ServerResult s = emptyResult();
    TemplateEvaluator& ev = *template_;
    if (!clockRunning(ev, r))
        return s;

    const float t = elapsed(r);
    s.time = t;
    // Once the evaluator has finished, update is not called again and its state reads as running,
    // so the success is not repeated on later frames unless a finish is requested.
    const int state =
        ev.state == TemplateEvaluator::kFinished ? TemplateEvaluator::kRunning : ev.update(t);
    if (!r.finishRequested && state != TemplateEvaluator::kDone)
        return s;

    history_.setEndTime(r.tools.elementTime);
    addPaths(s);
    s.eventCode = kTemplateSuccess;
    s.time = ev.elapsed != 0.0f ? ev.elapsed : t;
    // The target comes from the frame and the base is a fixed 100, so the values given to
    // setScoring play no part. A target of 60 and 45.7 s give 60 - 45 + 100 = 115.
    s.points = points(static_cast<long long>(r.timeTarget) - whole(s.time) + 100);
    addSpeeds(s);
    return s;
}

ServerResult RecogServer::evaluateEndoLoop(const FrameRecord& r) {
    ServerResult s = emptyResult();
    EndoLoopEvaluator& ev = *endoLoop_;
    if (!clockRunning(ev, r))
        return s;

    const float t = elapsed(r);
    s.time = t;
    // The flag and the motion result must be ready before update, which judges the frame with
    // them. One moving frame among the latest 20 is enough for motion.
    ev.loopFlag = r.taskFlag != 0;
    const bool motion =
        std::find(motionWindow_.begin(), motionWindow_.end(), true) != motionWindow_.end();
    int state = ev.update(t, r, motion);
    if (r.finishRequested)
        state = EndoLoopEvaluator::kDone;

    switch (state) {
    // Cutting the thread is an intermediate event: it reports the running time and leaves the end
    // time and the metrics alone.
    case EndoLoopEvaluator::kThreadCut: s.eventCode = kLoopThreadCut; return s;
    case EndoLoopEvaluator::kDone: s.eventCode = kLoopSuccess; break;
    case EndoLoopEvaluator::kToolsLost: s.eventCode = kLoopToolsLost; break;
    case EndoLoopEvaluator::kAbort: s.eventCode = kLoopAbort; break;
    default: return s;
    }

    history_.setEndTime(r.tools.elementTime);
    addPaths(s);
    s.taskValue1 = -1.0f;
    s.taskValue2 = -1.0f;
    s.time = ev.lastSeenElapsed();
    if (s.eventCode == kLoopSuccess) {
        s.taskValue1 = r.placement;
        s.taskValue2 = ev.cutTime;
        // Each whole unit of placement costs 10 points. A placement of 2.7 counts as 2, so 100
        // points, a target of 180 and 95.2 s give 100 - 20 + 180 - 95 = 165.
        s.points = points(static_cast<long long>(numberOfPoints_) - 10 * whole(r.placement) +
                          timeTarget_ - whole(s.time));
    }
    addSpeeds(s);
    addUsage(s);
    s.leftIsKnotPusher = r.leftIsKnotPusher;
    s.rightIsKnotPusher = r.rightIsKnotPusher;
    return s;
}

// Final result of either suture: exercise time up to the last sighting, and
// on success the score and the knot's placement.
void RecogServer::addSutureFinal(ServerResult& s, const FrameRecord& r, bool success,
                                 const EvaluatorBase& e) {
    history_.setEndTime(r.tools.elementTime);
    addPaths(s);
    // The deduction applies to failed runs as well. A last sighting at 90.4 s gives 89.7 s, of
    // which the score takes off 89. The time must be in place before addUsage reads it.
    s.time = e.lastSeenElapsed() - kSutureWithdrawSeconds;
    s.taskValue1 = -1.0f;
    if (success) {
        s.points = points(static_cast<long long>(numberOfPoints_) + timeTarget_ - whole(s.time));
        s.taskValue1 = r.placement;
    }
    addSpeeds(s);
    addUsage(s);
    s.leftIsKnotPusher = r.leftIsKnotPusher;
    s.rightIsKnotPusher = r.rightIsKnotPusher;
}

ServerResult RecogServer::evaluateExtracorporeal(const FrameRecord& r) {
    ServerResult s = emptyResult();
    ExtracorporealEvaluator& ev = *extracorporeal_;
    if (!clockRunning(ev, r))
        return s;

    const float t = elapsed(r);
    s.time = t;
    int state = ev.update(t, r);
    // States 1 to 3 map to the three codes right after kExtraTimeLimit, so these must stay
    // consecutive. The code survives the default case below, while a state that ends the run
    // replaces it.
    if (state >= 1 && state <= 3)
        s.eventCode = static_cast<uint16_t>(kExtraTimeLimit + state);
    if (r.finishRequested)
        state = ExtracorporealEvaluator::kDone;

    switch (state) {
    case ExtracorporealEvaluator::kDone: s.eventCode = kExtraSuccess; break;
    case ExtracorporealEvaluator::kToolsLost: s.eventCode = kExtraToolsLost; break;
    // This strip loss does not end the run, so it returns before the final values are added;
    // kStripLostFinal goes on to them.
    case ExtracorporealEvaluator::kStripLost: s.eventCode = kExtraStripLost; return s;
    case ExtracorporealEvaluator::kStripLostFinal: s.eventCode = kExtraStripLostFinal; break;
    case ExtracorporealEvaluator::kAbort: s.eventCode = kExtraAbort; break;
    default: return s;
    }
    addSutureFinal(s, r, s.eventCode == kExtraSuccess, ev);
    return s;
}

ServerResult RecogServer::evaluateIntracorporeal(const FrameRecord& r) {
    ServerResult s = emptyResult();
    IntracorporealEvaluator& ev = *intracorporeal_;
    if (!clockRunning(ev, r))
        return s;

    const float t = elapsed(r);
    s.time = t;
    int state = ev.update(t, r);
    // A knot beyond the third returns a state above 3 and gets no event code here. As with the
    // other suture, the three codes must directly follow kIntraTimeLimit.
    if (state >= 1 && state <= 3)
        s.eventCode = static_cast<uint16_t>(kIntraTimeLimit + state);
    if (r.finishRequested)
        state = IntracorporealEvaluator::kDone;

    switch (state) {
    case IntracorporealEvaluator::kDone: s.eventCode = kIntraSuccess; break;
    case IntracorporealEvaluator::kToolsLost: s.eventCode = kIntraToolsLost; break;
    case IntracorporealEvaluator::kAbort: s.eventCode = kIntraAbort; break;
    case IntracorporealEvaluator::kStripLostFinal: s.eventCode = kIntraStripLostFinal; break;
    case IntracorporealEvaluator::kStripLost: s.eventCode = kIntraStripLost; return s;
    default: return s;
    }
    addSutureFinal(s, r, s.eventCode == kIntraSuccess, ev);
    // The knot times are reported for failed runs too. A knot that was not tied keeps its -1, so a
    // run lost after one knot shows one time and two values of -1.
    s.taskValue2 = ev.knotTimes[0];
    s.taskValue3 = ev.knotTimes[1];
    s.taskValue4 = ev.knotTimes[2];
    return s;
}

}  // namespace vc
