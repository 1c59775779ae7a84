// Path lengths, speeds and hand usage of a ToolPathHistory, kept up to date
// as the history grows. A scoring server asks for them on every frame of a
// repeated final code (a loose napkin, or a caller that keeps feeding a
// finished run); walking the whole run each time made long runs quadratic.
//
// Samples older than the smoothing window never change again. Running sums
// over them are kept per sample (for usage, a walk state every 64 samples),
// and a call only walks the newest samples on top. Path lengths and usage add
// in the same order as one walk from the first sample, so they come out the
// same to the bit. Speed sums run in double precision in time order and slide
// along for the fastest stretch; a speed may differ from a single-precision
// sum in its last bits.
//
// A stretch whose times are out of order (a caller's clock that runs back)
// is found and summed afresh on every sample, in logarithmic time: through a
// chain of the samples whose times are lower than every later one's, and
// through sums of the steps over blocks of 1, 2, 4, ... steps. Both are
// built only once a clock has run back.
#pragma once

#include "visioncore/records.h"

#include <array>
#include <vector>

namespace vc {

class PathMetrics {
public:
    // The history's lists; the first `finalCount` samples no longer change.
    struct Samples {
        const std::vector<ToolSample>& raw;
        const std::vector<ToolSample>& smoothed;
        int finalCount;
    };

    // The metrics of ToolPathHistory, for its samples and its endTime.
    void pathLengths(const Samples& s, float endTime, float& left, float& right);
    float speed(const Samples& s, int tool, float endTime, float& maximum);
    float usage(const Samples& s, float endTime, float segmentLength, float timeLimit,
                float& timeShare);

private:
    // Sums over one tool's samples 0..i.
    struct Running {
        float path = 0.0f;  // millimetres, as pathLengths adds them
        int lastTool = -1;  // newest index with the tool
        double mm = 0.0;    // moving steps between consecutive sightings from index 1
        double seconds = 0.0;
        float fastest = 0.0f;  // fastest stretch ending at a sighting from index 1
    };

    // The stretch of up to 3 s that ends at sample `next - 1`: samples
    // (start, next - 1], and the moving steps between its sightings.
    struct Window {
        int next = 1;
        int start = 0;
        int front = -1;         // position in toolIndex_ of its oldest sighting, -1 for none
        int toolsSeen = -1;     // sightings up to next - 1; -1 until the first sample is counted
        int lastUnordered = 0;  // newest index whose time is not after the one before
        double mm = 0.0, seconds = 0.0;
        double peakMm = 0.0, peakSeconds = 0.0;  // since the sums were last added afresh
    };

    // Moving steps between consecutive sightings of a tool (step p from
    // sighting p - 1 to p at position p - 1), added up over aligned blocks
    // of 1, 2, 4, ... steps: a run of steps sums from a few blocks, and a
    // huge step adds only to the runs that hold it.
    struct StepSums {
        std::vector<std::vector<std::array<double, 2>>> levels;  // {mm, seconds}

        int size() const { return levels.empty() ? 0 : static_cast<int>(levels[0].size()); }
        void push(double mm, double seconds);
        // Steps at positions [from, to).
        void add(int from, int to, double& mm, double& seconds) const;
    };

    // One walk of the usage metric, before a sample.
    struct UsageWalk {
        bool open = false;
        float firstTime = 0.0f;
        float newestSeen = 0.0f;
        float distance[2] = {0.0f, 0.0f};
        int previous[2] = {-1, -1};
        float totalTime = 0.0f, leftTime = 0.0f, leftTotal = 0.0f, rightTotal = 0.0f;
    };

    void catchUp(const Samples& s);
    int firstLater(float time) const;
    // Moves the window on by one sample.
    void advance(const Samples& s, int tool, Window& w);
    // The window's sums added up again over its sightings, the steps held
    // in `sums` from there.
    void addAfresh(const Samples& s, int tool, Window& w, const StepSums* sums = nullptr) const;
    // The start of the stretch that ends at sample i (at least 1): the
    // newest sample up to i that ends a stretch at i's time, 0 for none.
    int stretchStart(const Samples& s, int i);
    // Brings the tool's step sums up to its final sightings.
    void extendStepSums(const Samples& s, int tool);
    // Whether sample j lies outside a stretch that ends at time `now`.
    static bool endsStretch(const Samples& s, float now, int j);
    // Speed of the window ending at its last sample; below 0 when it spans
    // less than 2 s.
    static float windowSpeed(const Window& w);
    void usageStep(const Samples& s, UsageWalk& w, int i, bool pastLimit) const;

    int indexed_ = 0;
    std::vector<float> latestTime_;  // newest time up to each sample (NaN never counts)
    std::vector<int> earlier_;       // samples whose time is not after every time before them
    std::vector<int> toolIndex_[2];  // samples with each tool, oldest first

    // From index 1 on: the newest earlier sample (from 1) whose time is lower
    // (NaN counting as highest), -1 for none; its distance from the chain's
    // end, and a link further along the chain for skipping.
    std::vector<int> lower_, lowerDepth_, lowerJump_;
    StepSums stepSums_[2];  // over the steps between final sightings

    int finalised_ = 0;
    std::vector<Running> running_[2];
    std::vector<float> stretchSpeed_[2];  // windowSpeed at each final sample with the tool
    Window window_[2];

    float usageSegment_ = 0.0f;
    int usageWalked_ = 0;
    UsageWalk usageWalk_;
    std::vector<UsageWalk> usageStops_;  // before samples 0, 64, 128, ...
};

}  // namespace vc
