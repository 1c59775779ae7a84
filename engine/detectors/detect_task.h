// Base of every exercise detector. A detector watches one exercise: it locates
// the exercise field, follows the exercise objects frame by frame and leaves
// its findings in its own members, which the Recognizer reads after each
// frame. The DetectorSet owns the detectors and drives them once per frame.
#pragma once

namespace vc {

class FrameContext;

// Markers for findings that do not exist yet, shared by every detector.
constexpr int kUnsetIndex = -1;   // indices, points, the x of a rectangle not found
constexpr int kUnsetRect = -100;  // rectangles, corners
constexpr float kUnsetPrecision = -100.0f;
constexpr float kUnsetTime = -10.0f;  // seconds
constexpr float kUnsetMm = -1.0f;     // a placement in millimetres

class DetectTask {
public:
    // Owners keep detectors under several pointer types (the circle detectors
    // as their common base); deletion through any of them must reach the
    // concrete destructor, which releases the detector's images.
    virtual ~DetectTask();

    DetectTask(const DetectTask&) = delete;
    DetectTask& operator=(const DetectTask&) = delete;

    // The per-frame work, called after the context has been updated and the
    // tracker has run. Detectors that calibrate call calibrate() from here
    // while `calibrated` is false.
    virtual void processFrame() = 0;
    // One step of locating the exercise field: at most one field detection.
    virtual void calibrate() = 0;

    FrameContext* frameContext;  // the owning set's context; not owned, never null
    bool calibrated;             // set once the exercise field has been located

protected:
    explicit DetectTask(FrameContext* context) : frameContext(context), calibrated(false) {}
};

}  // namespace vc
