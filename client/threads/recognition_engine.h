#pragma once

#include "visioncore/records.h"

#include <opencv2/core.hpp>

#include <functional>
#include <memory>

// What one run's engine objects are made from.
struct EngineSetup {
    int taskType = 0;
    int timeTarget = 0;      // seconds, from the service
    int numberOfPoints = 0;  // from the service
    float timeLimit = 0.0f;  // seconds; the generic task carries it in its records
};

// The engine objects of one run as the recognition thread uses them. The
// tests put a scripted engine in their place to produce event codes the real
// engine never emits on a rendered scene.
class RecognitionEngine {
public:
    virtual ~RecognitionEngine() = default;

    virtual FrameRecord analyzeFrame(const cv::Mat& frame, int frameNumber, float seconds) = 0;
    virtual ServerResult evaluate(const FrameRecord& record) = 0;
    // The debug overlay's hint for the latest event code, drawn on `overlay`
    // (the frame's size, black where nothing is drawn).
    virtual void drawHint(cv::Mat overlay, int hintCode, const ServerResult& result) = 0;
};

using EngineFactory = std::function<std::unique_ptr<RecognitionEngine>(const EngineSetup&)>;

// The real engine: a Recognizer with flags 3 and a RecogServer for the task
// type, given the service's scoring values and the time limit.
EngineFactory visionEngineFactory();
