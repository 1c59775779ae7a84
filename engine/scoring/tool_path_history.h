// Every instrument sample of a run, with the movement metrics scoring and the
// detectors ask for: path lengths and speeds in millimetres, the share of
// work of each hand, the last sighting, the idle test and gap filling.
#pragma once

#include "scoring/path_metrics.h"
#include "visioncore/records.h"

#include <opencv2/core/types.hpp>

#include <vector>

namespace vc {

class ToolPathHistory {
public:
    enum Tool { kLeft = 0, kRight = 1 };

    ToolPathHistory();

    // Appends the sample and re-smooths the newest `window()` samples.
    void add(ToolSample sample);

    // No instrument in the last 10 s of a run that has seen instruments
    // for at least 10 frames and holds at least 300 samples.
    bool toolsIdle() const;

    // Millimetres travelled by each tip up to endTime(); a tip missing for a
    // while is joined across the gap.
    void pathLengths(float& left, float& right) const;

    // Mean speed of a tip in mm/s up to endTime(); `maximum` gets the fastest
    // stretch of at least 2 s within 3 s. Steps of 1 s or more are dropped.
    // A tool other than kLeft or kRight gives 0 and a maximum of 0.
    float speed(int tool, float& maximum) const;

    // Share of the left hand in the work, by path (the result) and by time
    // (`timeShare`), over segments of activity that end after
    // `segmentLength` seconds without an instrument. Samples after
    // `timeLimit`, or after endTime() when that is above 0, are not used.
    float usage(float segmentLength, float timeLimit, float& timeShare) const;

    // elementTime of the newest sample with an instrument; 0 when none.
    float lastSeenTime() const;

    // Tips at `index`: the sample's own tip, or a point interpolated between
    // the sightings around a gap. x = -1 where there is none (also for an
    // index outside the history).
    void interpolateGap(int index, cv::Point& left, cv::Point& right) const;

    // Distances of (x, y) from the line through each instrument's tip and
    // second point in smoothed sample `index`; -1.0 for an instrument the
    // sample does not have (and for both outside the history). Only the
    // peg-transfer referee asks for it.
    void distanceToToolAxes(int index, float& left, float& right, float x, float y) const;

    // Newest raw sighting of that side within `span` seconds before `now`.
    bool lastKnownLeft(cv::Point& tip, cv::Point& up, float& width, float span, float now) const;
    bool lastKnownRight(cv::Point& tip, cv::Point& up, float& width, float span, float now) const;

    // Samples later than this take no part in path lengths, speeds and usage.
    float endTime() const { return endTime_; }
    void setEndTime(float t) { endTime_ = t; }

    int window() const { return window_; }
    int toolFrames() const { return toolFrames_; }
    int size() const { return static_cast<int>(raw_.size()); }
    const std::vector<ToolSample>& raw() const { return raw_; }
    const std::vector<ToolSample>& smoothed() const { return smoothed_; }

private:
    void smooth();
    // Samples that no later smoothing pass changes: the oldest ones, up to
    // the newest that the last pass wrote.
    int finalCount() const;
    PathMetrics::Samples samples() const;
    bool lastKnown(bool left, cv::Point& tip, cv::Point& up, float& width, float span,
                   float now) const;

    int window_;
    std::vector<ToolSample> raw_;
    std::vector<ToolSample> smoothed_;
    float endTime_;
    int toolFrames_;
    // Newest index above 0 with an instrument, -1 for none. Smoothing never
    // takes an instrument away or adds one, so raw presence decides it; the
    // evaluators ask for it on every frame, also through long absences.
    int lastSeenIndex_;
    // Running sums behind the metrics; brought up to date by each query.
    mutable PathMetrics metrics_;
};

}  // namespace vc
