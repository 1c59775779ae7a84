/*
 * Replaces recognition with answers from a script shared between the test and the engines. The
 * factory notes each setup and makes a ScriptedEngine that forwards to the script. For a frame,
 * analyze may wait at the gate or throw and otherwise returns a record; evaluate stores that
 * record and picks the scripted result. The condition variable works both ways: an engine
 * announces that it waits, and the test lets it go on.
 */
#include "tests/support/scripted_engine.h"

#include <chrono>

namespace {

class ScriptedEngine : public RecognitionEngine {
public:
    explicit ScriptedEngine(std::shared_ptr<EngineScript> script) : script_(std::move(script)) {}

    FrameRecord analyzeFrame(const cv::Mat& frame, int number, float seconds) override {
        // evaluate receives no frame number, so it uses this one and must follow the analysis of
        // the same frame.
        current_ = number;
        return script_->analyze(frame, number, seconds);
    }
    ServerResult evaluate(const FrameRecord& record) override {
        return script_->evaluate(record, current_);
    }
    void drawHint(cv::Mat overlay, int, const ServerResult&) override {
        // The Mat is passed by value but shares its pixels, so the red square appears in the
        // caller's overlay. The minimum keeps the area inside overlays smaller than 8 pixels.
        overlay(cv::Rect(0, 0, std::min(8, overlay.cols), std::min(8, overlay.rows)))
            .setTo(cv::Scalar(0, 0, 255));
    }

private:
    std::shared_ptr<EngineScript> script_;
    int current_ = -1;
};

}  // namespace

ServerResult resultWithCode(int code) {
    ServerResult r{};
    // Codes are cut to 16 bits; the other fields stay zero.
    r.eventCode = static_cast<uint16_t>(code);
    return r;
}

void EngineScript::resultAt(int frame, const ServerResult& result) {
    std::lock_guard<std::mutex> lock(mutex_);
    at_[frame] = result;
}

void EngineScript::codeAt(int frame, int code) { resultAt(frame, resultWithCode(code)); }

void EngineScript::resultFrom(int frame, const ServerResult& result) {
    std::lock_guard<std::mutex> lock(mutex_);
    from_[frame] = result;
}

void EngineScript::resultOnFinish(const ServerResult& result) {
    std::lock_guard<std::mutex> lock(mutex_);
    haveFinishResult_ = true;
    finishResult_ = result;
}

void EngineScript::throwAt(int frame, const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    throws_[frame] = message;
}

void EngineScript::hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
}

void EngineScript::release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    gate_.notify_all();
}

bool EngineScript::waitUntilHeld(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns at once if an engine is already waiting, and false when the time runs out.
    return gate_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return waiting_; });
}

std::vector<FrameRecord> EngineScript::evaluated() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return evaluated_;
}

std::vector<int> EngineScript::analysedFrames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return analysed_;
}

std::vector<EngineSetup> EngineScript::setups() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return setups_;
}

int EngineScript::finishRecords() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const FrameRecord& r : evaluated_)
        n += r.finishRequested ? 1 : 0;
    return n;
}

EngineFactory EngineScript::factory() {
    // Needs a script owned by a shared_ptr, as make() provides. The captured pointer keeps the
    // script alive as long as the factory or one of its engines exists.
    std::shared_ptr<EngineScript> self = shared_from_this();
    return [self](const EngineSetup& setup) -> std::unique_ptr<RecognitionEngine> {
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->setups_.push_back(setup);
        }
        return std::make_unique<ScriptedEngine>(self);
    };
}

FrameRecord EngineScript::analyze(const cv::Mat&, int number, float seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (held_) {
        waiting_ = true;
        // Wakes a test blocked in waitUntilHeld. The wait below gives up the mutex, so release()
        // can get in and clear held_.
        gate_.notify_all();
        gate_.wait(lock, [&] { return !held_; });
        waiting_ = false;
    }
    // Noted before the throw, so a frame that throws still appears in analysedFrames().
    analysed_.push_back(number);
    auto thrown = throws_.find(number);
    if (thrown != throws_.end())
        throw cv::Exception(cv::Error::StsAssert, thrown->second, "analyze", __FILE__, __LINE__);
    FrameRecord r{};
    r.numFrame = number;
    r.seconds = seconds;
    r.tools.elementTime = seconds;
    const bool ready = number >= readyFrom_;
    r.exerciseReady = ready;
    r.toolsReady = ready;
    return r;
}

ServerResult EngineScript::evaluate(const FrameRecord& record, int frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    evaluated_.push_back(record);
    // The finish result is given once; later finish records fall through to the results by frame.
    if (record.finishRequested && haveFinishResult_ && !finishAnswered_) {
        finishAnswered_ = true;
        return finishResult_;
    }
    // A result for exactly this frame takes precedence over one that applies from a frame on.
    auto at = at_.find(frame);
    if (at != at_.end())
        return at->second;
    // Finds the last start at or before the frame. With starts 10 and 50, frame 30 gets the result
    // of 10 and frame 50 its own; frame 5 has none and gets the blank result below.
    auto from = from_.upper_bound(frame);
    if (from != from_.begin())
        return std::prev(from)->second;
    ServerResult r{};
    r.time = record.seconds;
    return r;
}
