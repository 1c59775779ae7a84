/*
 * Runs one frame through the shared context, the instrument tracker and the detectors of the
 * enabled exercises. The tracker writes its findings into the context first, and the detectors
 * then work from that same context. Objects are built on the first frame that needs them and take
 * their settings and borrowed pointers at that moment, so exercises, option and history must be
 * set before the first run(). Each later frame only calls processFrame() on what already exists.
 */
#include "recognition/detector_set.h"

#include "detectors/circle/detect_circle.h"
#include "detectors/detect_task.h"
#include "detectors/circle/detect_two_circle.h"
#include "detectors/suture/detect_extracorporeal_suture.h"
#include "detectors/suture/detect_intracorporeal_suture.h"
#include "detectors/loop/detect_endo_loop.h"
#include "detectors/peg/detect_peg_transfer.h"

#include <opencv2/core.hpp>

namespace vc {

DetectorSet::DetectorSet() : context_(new FrameContext()) {}

DetectorSet::~DetectorSet() {
    extracorporeal_.reset();
    intracorporeal_.reset();
    loop_.reset();
    tracker_.reset();
    circle_.reset();
    peg_.reset();
    context_.reset();
}

int DetectorSet::run(const cv::Mat& frame) {
    // The option is handed over here once; a setOption() call after the first frame no longer
    // reaches the tracker.
    if (!tracker_) {
        tracker_.reset(new ToolTracker(context_.get(), option_, exercises_));
        if (exercises_[kFlagEndoLoop])
            context_->toolMode = 2;
    }
    runResult_ = 0;
    context_->update(frame);

    // Whatever the previous frame found, this frame starts with no instrument.
    context_->leftToolFound = false;
    context_->rightToolFound = false;
    // Only x is reset, so y still holds the previous frame's value. Test the found flag or x
    // before using a tip.
    context_->leftTip.x = -1;
    context_->rightTip.x = -1;

    if (sutureTask())
        tracker_->trackToolsSuture();
    else
        tracker_->trackTools();

    if (exercises_[kFlagPegTransfer])
        runPegTransfer();
    if (exercises_[kFlagCircle])
        runCircle();
    if (exercises_[kFlagEndoLoop]) {
        if (!loop_) {
            loop_.reset(new DetectEndoLoop(context_.get()));
            // Set only when a detector is made, so it does not move from frame to frame; with
            // several exercises enabled it would stay on the one made last.
            current_ = loop_.get();
        }
        loop_->processFrame();
    }
    runSutures();
    if (exercises_[kFlagTwoCircle])
        runTwoCircle();

    // The ligating loop's tip step reads the work mask with the grey image
    // added; the loop detector makes the mask, so there is nothing to add to
    // before it has.
    if (exercises_[kFlagEndoLoop] && !context_->workMask.empty() &&
        context_->workMask.size() == context_->gray.size() &&
        context_->workMask.type() == context_->gray.type())
        cv::add(context_->workMask, context_->gray, context_->workMask);
    return runResult_;
}

void DetectorSet::runSutures() {
    if (exercises_[kFlagIntracorporeal]) {
        if (!intracorporeal_) {
            intracorporeal_.reset(new DetectIntracorporealSuture(context_.get()));
            intracorporeal_->toolPath = history_;
            current_ = intracorporeal_.get();
        }
        intracorporeal_->processFrame();
    }
    if (exercises_[kFlagExtracorporeal]) {
        if (!extracorporeal_) {
            extracorporeal_.reset(new DetectExtracorporealSuture(context_.get()));
            extracorporeal_->toolPath = history_;
            current_ = extracorporeal_.get();
        }
        extracorporeal_->processFrame();
    }
}

void DetectorSet::runPegTransfer() {
    if (!peg_) {
        peg_.reset(new DetectPegTransfer(context_.get()));
        // The pointer is copied once and not owned, so the history has to outlive this detector.
        peg_->history = history_;
        current_ = peg_.get();
    }
    peg_->processFrame();
}

// Both cutting tasks share the one circle detector; a run enables only one.
void DetectorSet::runCircle() {
    if (!circle_) {
        circle_.reset(new DetectCircle(context_.get()));
        circle_->marginFactor = DetectCircle::kMarginFactor;
        // run() makes the tracker before it comes here. Called directly before the first run(),
        // this would store a null pointer for good, as the block is not entered again.
        circle_->toolTracker = tracker_.get();
        circle_->history = history_;
        current_ = circle_.get();
    }
    circle_->processFrame();
}

void DetectorSet::runTwoCircle() {
    // Uses the same slot as runCircle(), and only the null test decides: a detector already there
    // is kept whatever its kind.
    if (!circle_) {
        circle_.reset(new DetectTwoCircle(context_.get()));
        circle_->marginFactor = DetectTwoCircle::kMarginFactor;
        circle_->toolTracker = tracker_.get();
        circle_->history = history_;
        current_ = circle_.get();
    }
    circle_->processFrame();
}

}  // namespace vc
