#pragma once

#include "client/threads/recognition_engine.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A stand-in for the engine that answers each analysed frame from a script,
// so a test can produce what the real engine never emits on a rendered scene:
// time limits, repeated final codes, exceptions. One script serves every
// engine its factory makes (one per run) and keeps what they were given.
class EngineScript : public std::enable_shared_from_this<EngineScript> {
public:
    static std::shared_ptr<EngineScript> make() { return std::make_shared<EngineScript>(); }

    // The result after the frame numbered `frame` (its event code, paths...).
    void resultAt(int frame, const ServerResult& result);
    void codeAt(int frame, int code);
    // The same result after every frame from `frame` on.
    void resultFrom(int frame, const ServerResult& result);
    // The result of the first record that carries the finish request.
    void resultOnFinish(const ServerResult& result);
    // analyzeFrame throws the image library's exception for this frame.
    void throwAt(int frame, const std::string& message);
    // Records report the exercise and the instruments ready from this frame.
    void readyFrom(int frame) { readyFrom_ = frame; }

    // While held, analyzeFrame waits: the queue in front of the engine fills
    // without any timing in the test.
    void hold();
    void release();
    // Blocks until an analysis waits at the gate (or `ms` pass); true if one does.
    bool waitUntilHeld(int ms = 10000);

    std::vector<FrameRecord> evaluated() const;
    std::vector<int> analysedFrames() const;
    std::vector<EngineSetup> setups() const;
    int finishRecords() const;

    EngineFactory factory();

    // Used by the engines.
    FrameRecord analyze(const cv::Mat& frame, int number, float seconds);
    ServerResult evaluate(const FrameRecord& record, int frame);

private:
    mutable std::mutex mutex_;
    std::condition_variable gate_;
    bool held_ = false;
    bool waiting_ = false;
    std::map<int, ServerResult> at_;
    std::map<int, ServerResult> from_;
    std::map<int, std::string> throws_;
    bool haveFinishResult_ = false;
    bool finishAnswered_ = false;
    ServerResult finishResult_{};
    int readyFrom_ = 0;
    std::vector<FrameRecord> evaluated_;
    std::vector<int> analysed_;
    std::vector<EngineSetup> setups_;
};

ServerResult resultWithCode(int code);
