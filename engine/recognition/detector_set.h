// Everything that looks at the frames of one run: the shared frame context,
// the instrument tracker and the detector of each enabled exercise. Once per
// frame it updates the context, runs the tracker and then the detectors, in
// a fixed order; the tracker and each detector are made on first use.
#pragma once

#include "vision/frame_context.h"
#include "tracking/tool_tracker.h"

#include <opencv2/core.hpp>

#include <array>
#include <memory>

namespace vc {

class DetectAllCircle;
class DetectExtracorporealSuture;
class DetectIntracorporealSuture;
class DetectEndoLoop;
class DetectPegTransfer;
class DetectTask;
class ToolPathHistory;

class DetectorSet {
public:
    DetectorSet();
    ~DetectorSet();
    DetectorSet(const DetectorSet&) = delete;
    DetectorSet& operator=(const DetectorSet&) = delete;

    // One frame: context update, tool fields cleared, tracker, the enabled
    // detectors, then the ligating loop's grey add into the work mask.
    // Always returns 0.
    int run(const cv::Mat& frame);

    // The exercise-enable bytes, in the order the tracker also receives them.
    void enable(ExerciseFlag e) { exercises_[e] = true; }
    bool enabled(ExerciseFlag e) const { return exercises_[e]; }
    const ExerciseFlags& exercises() const { return exercises_; }

    // 1 when the instruments enter from the bottom edge; read when the
    // tracker is made on the first frame.
    void setOption(int option) { option_ = option; }
    int option() const { return option_; }

    // The Recognizer's history, lent to the detectors that need it.
    void setHistory(ToolPathHistory* history) { history_ = history; }
    ToolPathHistory* history() const { return history_; }

    FrameContext& context() { return *context_; }
    const FrameContext& context() const { return *context_; }
    // Null before the first frame.
    ToolTracker* tracker() { return tracker_.get(); }
    const ToolTracker* tracker() const { return tracker_.get(); }
    // The detector made most recently; null while the run's exercise has no
    // detector. Its calibration is the Recognizer's default readiness.
    const DetectTask* current() const { return current_; }
    // The cutting tasks' detector (one or two circles); null before the
    // first frame of a cutting run.
    DetectAllCircle* circleDetector() { return circle_.get(); }
    const DetectAllCircle* circleDetector() const { return circle_.get(); }
    // The ligating loop's detector; null before the first frame of a loop run.
    DetectEndoLoop* loopDetector() { return loop_.get(); }
    const DetectEndoLoop* loopDetector() const { return loop_.get(); }
    // The peg-transfer detector; null before the first frame of a peg
    // transfer. The referee reads it, and records lost objects in it.
    DetectPegTransfer* pegDetector() { return peg_.get(); }
    const DetectPegTransfer* pegDetector() const { return peg_.get(); }

    // The suture tasks' detectors; null before the first frame of their run.
    DetectIntracorporealSuture* intracorporealDetector() { return intracorporeal_.get(); }
    const DetectIntracorporealSuture* intracorporealDetector() const {
        return intracorporeal_.get();
    }
    DetectExtracorporealSuture* extracorporealDetector() { return extracorporeal_.get(); }
    const DetectExtracorporealSuture* extracorporealDetector() const {
        return extracorporeal_.get();
    }

    // The two circle steps of run().
    void runCircle();
    void runTwoCircle();
    void runPegTransfer();

private:
    void runSutures();

    bool sutureTask() const {
        return exercises_[kFlagIntracorporeal] || exercises_[kFlagExtracorporeal];
    }

    // First, so that it is released after the tracker and the detectors,
    // which point into it.
    std::unique_ptr<FrameContext> context_;
    std::unique_ptr<DetectEndoLoop> loop_;
    std::unique_ptr<ToolTracker> tracker_;
    std::unique_ptr<DetectAllCircle> circle_;
    std::unique_ptr<DetectIntracorporealSuture> intracorporeal_;
    std::unique_ptr<DetectExtracorporealSuture> extracorporeal_;
    std::unique_ptr<DetectPegTransfer> peg_;
    DetectTask* current_ = nullptr;
    int runResult_ = 0;
    ExerciseFlags exercises_{};
    ToolPathHistory* history_ = nullptr;
    int option_ = 0;
};

}  // namespace vc
