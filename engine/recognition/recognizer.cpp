/*
 * Turns each video frame into a FrameRecord. The constructor maps the task type to an exercise
 * flag and builds the history and referee that the task needs. analyzeFrame() then shrinks wide
 * frames, runs the detector set, samples the instruments, adds them to the history and lets the
 * task's own step copy its findings into the record. That order matters: the tracker exists only
 * after the first detector run, and the task steps read the history and the toolsReady field
 * filled just before them.
 */
#include "recognition/recognizer.h"

#include "scoring/tool_path_history.h"
#include "detectors/circle/detect_all_circle.h"
#include "detectors/peg/detect_peg_transfer.h"
#include "detectors/peg/peg_transfer_judge.h"
#include "detectors/detect_task.h"
#include "detectors/suture/detect_extracorporeal_suture.h"
#include "detectors/suture/detect_intracorporeal_suture.h"
#include "detectors/loop/detect_endo_loop.h"

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace vc {

namespace {

// This list must match the history cases in analyzeFrame(), which call history_->add() without a
// null test. A type added there but not here would dereference a null pointer.
bool keepsHistory(int taskType) {
    switch (taskType) {
    case TASK_PEG_TRANSFER:
    case TASK_CUTTING:
    case TASK_EXTRACORPOREAL:
    case TASK_INTRACORPOREAL:
    case TASK_TWO_CIRCLE: return true;
    default: return false;
    }
}

}  // namespace

Recognizer::Recognizer(int taskType, int flags)
    : detectorSet_(new DetectorSet()), taskType_(taskType) {
    // Tests the second bit: 3 & 2 is non-zero and sets the option, while a flags value of 1 leaves
    // it at 0.
    if (flags & 2)
        detectorSet_->setOption(1);
    switch (taskType) {
    case TASK_PEG_TRANSFER:
        detectorSet_->enable(kFlagPegTransfer);
        // DetectorSet::run() does not look at this second flag; it reaches the tracker with the
        // rest of the exercise flags.
        detectorSet_->enable(kFlagPegTransferSecond);
        break;
    case TASK_CUTTING: detectorSet_->enable(kFlagCircle); break;
    case TASK_ENDO_LOOP: detectorSet_->enable(kFlagEndoLoop); break;
    case TASK_EXTRACORPOREAL: detectorSet_->enable(kFlagExtracorporeal); break;
    case TASK_INTRACORPOREAL: detectorSet_->enable(kFlagIntracorporeal); break;
    case TASK_TWO_CIRCLE: detectorSet_->enable(kFlagTwoCircle); break;
    default: break;
    }
    if (keepsHistory(taskType)) {
        history_.reset(new ToolPathHistory());
        detectorSet_->setHistory(history_.get());
    }
    // Follows the history block because the referee borrows the history's pointer.
    if (taskType == TASK_PEG_TRANSFER) {
        judge_.reset(new PegTransferJudge());
        judge_->history = history_.get();
    }
}

// The detectors and the referee may hold the history; they go first.
Recognizer::~Recognizer() {
    judge_.reset();
    detectorSet_.reset();
    history_.reset();
}

void Recognizer::setMessage(const char* text) {
    // Null becomes an empty text. Of 300 characters the first 255 are kept; strncpy writes no
    // terminator in that case, so the next line adds it.
    std::strncpy(message_, text ? text : "", kMessageSize - 1);
    message_[kMessageSize - 1] = '\0';
}

ToolSample sampleTools(const ToolTracker& tracker) {
    ToolSample s;
    std::memset(&s, 0, sizeof s);
    ShaftSegment shaft;
    std::array<LineEquation, 2> edges;
    cv::Point tip, up;
    float width = 0.0f;
    // A side is present when both its shaft and its tip were found. A tip at
    // x <= 0 is written as absent, so that later tests of "x = 0" and of
    // "x <= 0" agree on it.
    auto take = [&](bool found, int32_t& tipX, int32_t& tipY, int32_t& upX, int32_t& upY,
                    float& w) {
        if (!found || tip.x <= 0)
            return;
        tipX = tip.x;
        tipY = tip.y;
        upX = up.x;
        upY = up.y;
        w = width;
    };
    // The tracker calls run while the arguments are evaluated, so tip, up and width are already
    // filled when take() reads them by reference. If the shaft is missing, the tip is not asked
    // for and take() returns before it looks at leftover values.
    take(tracker.leftToolShaft(shaft, edges) && tracker.leftToolTip(tip, up, width), s.leftToolTipX,
         s.leftToolTipY, s.upLeftToolTipX, s.upLeftToolTipY, s.pixelWidthLeft);
    take(tracker.rightToolShaft(shaft, edges) && tracker.rightToolTip(tip, up, width),
         s.rightToolTipX, s.rightToolTipY, s.upRightToolTipX, s.upRightToolTipY, s.pixelWidthRight);
    return s;
}

FrameRecord Recognizer::analyzeFrame(const cv::Mat& frame, int frameNumber, float seconds) {
    FrameRecord record;
    // Everything that the steps below do not set stays 0, which readers take as absent or not
    // ready.
    std::memset(&record, 0, sizeof record);

    // This copies the header only and shares the caller's pixels. A resize gives it a new buffer,
    // so the caller's frame is not written here. Only the width is tested: 800 x 600 is analysed
    // as it is, while 1440 x 1080 is stretched to 854 x 480.
    cv::Mat analysed = frame;
    if (frame.cols > kAnalysedWidth)
        cv::resize(frame, analysed, cv::Size(kAnalysedWidth, kAnalysedHeight), 0, 0,
                   cv::INTER_LINEAR);

    // Must come before the sampling, because the tracker dereferenced next is null until the first
    // run().
    detectorSet_->run(analysed);

    lastSample_ = sampleTools(*detectorSet_->tracker());
    lastSample_.elementTime = seconds;
    record.tools = lastSample_;
    record.numFrame = frameNumber;
    record.seconds = seconds;

    const FrameContext& context = detectorSet_->context();
    const auto& bits = context.motionBits;
    // The newest motion bit counts only once eight have been gathered; with seven the record still
    // says no motion. The size test also keeps back() off an empty container.
    record.motion = bits.size() >= 8 && bits.back() ? 1 : 0;

    const DetectTask* current = detectorSet_->current();
    // A default taken from the detector's own calibration; the task steps below replace it with
    // their stricter or different tests.
    record.exerciseReady = current && current->calibrated ? 1 : 0;
    // Five tool frames are not enough; the sixth makes the instruments ready.
    const uint8_t toolsReady = context.toolFrameCount > 5 ? 1 : 0;

    // Detectors not built for a task leave its exercise fields unset: the
    // record reports the field as not ready while the instruments are still
    // tracked and, where the task keeps one, added to the history.
    switch (taskType_) {
    case TASK_PEG_TRANSFER:
    case TASK_CUTTING:
    case TASK_EXTRACORPOREAL:
    case TASK_INTRACORPOREAL:
    case TASK_TWO_CIRCLE:
        // Added before the task steps, so that toolsIdle() and lastSeenTime() already include this
        // frame, with its time filled in.
        history_->add(lastSample_);
        record.toolsReady = toolsReady;
        break;
    case TASK_ENDO_LOOP: record.toolsReady = toolsReady; break;
    case TASK_TEMPLATE:
        record.exerciseReady = 1;
        record.placement = taskParameter_;
        record.toolsReady = 1;
        break;
    default: break;
    }

    // Has to follow the switch, since the step reads record.toolsReady to decide how far it goes.
    if (taskType_ == TASK_PEG_TRANSFER)
        recordPegTransfer(record, frameNumber, seconds);

    if (taskType_ == TASK_CUTTING || taskType_ == TASK_TWO_CIRCLE) {
        if (DetectAllCircle* circle = detectorSet_->circleDetector()) {
            // Written after the detector step: during a frame the detector
            // sees the previous frame's time.
            circle->frameTime = seconds;
            record.exerciseReady =
                circle->calibrationCount >= DetectAllCircle::kCalibrationFrames ? 1 : 0;
            record.taskStage = circle->cutDone;
            record.precision = circle->precision;
            record.taskFlag = circle->napkinLoose ? 1 : 0;
        }
    }
    if (taskType_ == TASK_ENDO_LOOP) {
        if (const DetectEndoLoop* loop = detectorSet_->loopDetector()) {
            record.exerciseReady =
                loop->calibrationCount >= DetectEndoLoop::kCalibrationFrames ? 1 : 0;
            record.loopPlaced = loop->loopPlaced ? 1 : 0;
            record.placement = loop->placement;
            record.taskFlag = static_cast<uint8_t>(loop->loopFlag);
            record.threadCut = loop->threadCut ? 1 : 0;
            // The tracker's next frame learns the instrument kinds anew after
            // the cut.
            detectorSet_->tracker()->threadCut = loop->threadCut;
            if (loop->loopPlaced) {
                record.leftIsKnotPusher = context.leftToolKind == kToolKindKnotPusher ? 1 : 0;
                record.rightIsKnotPusher = context.rightToolKind == kToolKindKnotPusher ? 1 : 0;
            }
        }
    }
    if (taskType_ == TASK_EXTRACORPOREAL)
        readExtracorporeal(record, seconds);
    if (taskType_ == TASK_INTRACORPOREAL)
        readIntracorporeal(record, seconds);
    return record;
}

// Both read after the detector step, whose frame time is set here: during a
// frame the detector sees the previous frame's time.
void Recognizer::readExtracorporeal(FrameRecord& record, float seconds) {
    DetectExtracorporealSuture* d = detectorSet_->extracorporealDetector();
    if (!d)
        return;
    d->frameTime = seconds;
    record.exerciseReady = d->calibrated ? 1 : 0;
    record.taskFlag = d->sutureDone || d->knotFlag ? 1 : 0;
    // A knot is reported once; completion stays.
    d->knotFlag = false;
    record.placement = d->placementMm;
    // The sense is inverted: 1 means that the strip is out of view.
    record.taskStatus = d->stripVisible ? 0 : 1;
}

void Recognizer::readIntracorporeal(FrameRecord& record, float seconds) {
    DetectIntracorporealSuture* d = detectorSet_->intracorporealDetector();
    if (!d)
        return;
    d->frameTime = seconds;
    record.exerciseReady = d->calibrated ? 1 : 0;
    // A knot event is passed on only in a frame where the context reports low motion.
    const uint8_t knot = d->knotEvent && detectorSet_->context().isMotionLow() ? 1 : 0;
    // Bit 0 is the knot and the 2 added below is the wait, so a knot seen while the thread area
    // moves gives 3.
    record.taskFlag = knot;
    // The thread area still moves: success waits.
    if (d->motionRatio >= 0.035f && !d->isMotionSteady())
        record.taskFlag = knot + 2;
    // The gap is measured only after enough knots, with the instruments unseen for more than 5.5 s
    // and the thread area at rest. If they were last seen at 100 s, 105.5 s is still too early and
    // 106 s will do. The attempt repeats on later frames as long as placementMm stays unset.
    if (d->knotCount >= DetectIntracorporealSuture::kKnots &&
        seconds - 5.5f > history_->lastSeenTime() && d->placementMm == kUnsetMm &&
        !(record.taskFlag & 2))
        record.placement = d->updatePlacement();
    else
        record.placement = d->placementMm;
    record.taskStatus = d->stripVisible ? 0 : 1;
}

void Recognizer::recordPegTransfer(FrameRecord& record, int frameNumber, float seconds) {
    DetectPegTransfer* peg = detectorSet_->pegDetector();
    if (!peg)
        return;
    PegTransferJudge& judge = *judge_;
    // The referee is built with the Recognizer, but the detector appears only on the first frame,
    // so the link is made here.
    judge.detector = peg;
    record.exerciseReady = peg->boardLocked() ? 1 : 0;
    // The starting side is looked for only in the span after the board is locked and before the
    // instruments are ready. After that, the referee's normal update takes over.
    if (record.exerciseReady && !record.toolsReady)
        judge.detectStartSide();
    if (!record.toolsReady)
        return;
    record.taskFlag = static_cast<uint8_t>(judge.activeSide());
    // Each text of the referee is handed on in one frame only.
    setMessage(judge.statusText);
    // setMessage() has copied the characters, so clearing does not touch the message. It comes
    // before update(), so a text set there survives until the next frame hands it on.
    judge.clearStatusText();
    const bool idle = history_->toolsIdle();
    record.toolsIdle = idle ? 1 : 0;
    judge.update(frameNumber, idle, seconds);
    record.taskStage = judge.phase > 0 ? 1 : 0;
    // The referee has already received the real idle value; only the record hides it once the run
    // is done.
    if (judge.phase >= PegTransferJudge::kDone)
        record.toolsIdle = 0;
    // Penalties, falls and status stay 0 in the record until the finish, so a running total cannot
    // be read from it.
    if (judge.finished) {
        record.taskStage += 10;
        if (judge.status > 0)
            record.taskStatus = judge.status;
        record.penaltyCount = static_cast<uint16_t>(judge.penaltyCount);
        record.falls = static_cast<uint8_t>(judge.falls);
    }
}

}  // namespace vc
