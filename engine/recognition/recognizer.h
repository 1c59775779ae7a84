// The recognition side of one run: the caller hands it every frame with its
// number and time and gets the frame's FrameRecord back. Behind it the
// DetectorSet keeps the frame context, the tracker and the exercise's
// detector; the Recognizer adds its own tool-path history and reads the
// findings into the record's task fields.
#pragma once

#include "recognition/detector_set.h"
#include "visioncore/records.h"

#include <opencv2/core.hpp>

#include <memory>

namespace vc {

class PegTransferJudge;
class ToolPathHistory;

// The frame's instruments as the tracker found them; a side counts only when
// both its shaft and its tip were found, otherwise it stays all zeros.
// elementTime is left 0.
ToolSample sampleTools(const ToolTracker& tracker);

class Recognizer {
public:
    // Frames wider than this are analysed at kAnalysedWidth x kAnalysedHeight.
    static constexpr int kAnalysedWidth = 854;
    static constexpr int kAnalysedHeight = 480;
    static constexpr int kMessageSize = 256;

    // Bit 1 of `flags`: the instruments enter from the bottom edge (both
    // programs pass 3). Other bits are ignored.
    Recognizer(int taskType, int flags);
    ~Recognizer();
    Recognizer(const Recognizer&) = delete;
    Recognizer& operator=(const Recognizer&) = delete;

    // `frame` is 8-bit, three channels; `seconds` is the caller's clock.
    FrameRecord analyzeFrame(const cv::Mat& frame, int frameNumber, float seconds);

    // Copied into the record's placement for the generic task only.
    void setTaskParameter(float value) { taskParameter_ = value; }
    float taskParameter() const { return taskParameter_; }

    // The referee's latest status text (peg transfer), cut to the room of
    // the message.
    void setMessage(const char* text);
    const char* message() const { return message_; }

    int taskType() const { return taskType_; }
    const ToolSample& lastSample() const { return lastSample_; }
    // Null for the task types that keep no history (3 and the generic task).
    const ToolPathHistory* history() const { return history_.get(); }
    // The detectors are reached through here by the status drawing.
    const DetectorSet& detectorSet() const { return *detectorSet_; }
    // The peg-transfer referee; null for every other task type.
    const PegTransferJudge* judge() const { return judge_.get(); }

private:
    void readExtracorporeal(FrameRecord& record, float seconds);
    void readIntracorporeal(FrameRecord& record, float seconds);
    void recordPegTransfer(FrameRecord& record, int frameNumber, float seconds);

    std::unique_ptr<DetectorSet> detectorSet_;
    char message_[kMessageSize] = {};
    int taskType_;
    ToolSample lastSample_{};
    std::unique_ptr<ToolPathHistory> history_;
    std::unique_ptr<PegTransferJudge> judge_;
    float taskParameter_ = 0.0f;
};

}  // namespace vc
