/*
 * Turns a growing list of tool samples into path lengths, speeds and left-hand usage shares for a
 * chosen end time, without walking the whole run at each query. Every query starts with catchUp,
 * which indexes the new raw samples and folds those below finalCount into stored running results.
 * Samples from finalCount on are not settled yet, so each query adds them itself, on local totals.
 * The stored results are only appended to, so the calls must pass the same run, with samples added
 * at the end and finalCount never falling.
 */
#include "scoring/path_metrics.h"

#include "scoring/tool_side.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vc {

namespace {

constexpr float kSpeedWindowSeconds = 3.0f;
constexpr float kSpeedMinSeconds = 2.0f;
// A usage query resumes from a stored state, so it repeats at most 64 final samples.
constexpr int kUsageStopEvery = 64;
// A sliding sum that subtraction has shrunk this far below its peak is added
// afresh: the rounding a large step left behind must not outlive the step.
constexpr double kCancellation = 1048576.0;

}  // namespace

// Two passes with separate counters: the first needs only raw times and sightings and covers every
// sample, the second needs settled positions and stops at finalCount. The first must run before
// the second, because advance looks up sightings in toolIndex_.
void PathMetrics::catchUp(const Samples& s) {
    const int n = static_cast<int>(s.raw.size());
    for (; indexed_ < n; ++indexed_) {
        const int i = indexed_;
        const float t = s.raw[i].elementTime;
        // latestTime_ holds the running maximum of the times, which keeps it sorted for the binary
        // search in firstLater even when the clock steps back. Times 5, 7, 6 are stored as 5, 7,
        // 7, and the third sample is also listed in earlier_. The negated comparison sends a NaN
        // time there too.
        const float before = i > 0 ? latestTime_[i - 1] : -std::numeric_limits<float>::infinity();
        if (i > 0 && !(t >= before))
            earlier_.push_back(i);
        latestTime_.push_back(t > before ? t : before);
        for (int k = 0; k < 2; ++k)
            if (kToolSides[k].has(s.raw[i]))
                toolIndex_[k].push_back(i);
    }

    for (; finalised_ < s.finalCount; ++finalised_) {
        const int i = finalised_;
        const ToolSample& sample = s.smoothed[i];
        for (int k = 0; k < 2; ++k) {
            const ToolSide& side = kToolSides[k];
            // Each entry starts as a copy of the one before, so running_[k][i] holds the totals of
            // samples 0 to i and a query reads a single entry.
            Running r = i > 0 ? running_[k][i - 1] : Running();
            float v = -1.0f;
            if (i >= 1) {
                advance(s, k, window_[k]);
                v = windowSpeed(window_[k]);
            }
            if (side.has(sample)) {
                float mm, seconds;
                if (r.lastTool >= 0 && stepMm(side, s.smoothed[r.lastTool], sample, mm))
                    r.path += mm;
                // Speed totals leave out a step that starts at sample 0, while the path above
                // includes it; speed() keeps the same rule for the unsettled samples.
                if (r.lastTool >= 1 &&
                    movingStep(side, s.smoothed[r.lastTool], sample, mm, seconds)) {
                    r.mm += mm;
                    r.seconds += seconds;
                }
                if (v > r.fastest)
                    r.fastest = v;
                r.lastTool = i;
            }
            running_[k].push_back(r);
            // The stretch speed is kept per sample because speed() may need it for single samples
            // that lie beyond its prefix.
            stretchSpeed_[k].push_back(side.has(sample) ? v : -1.0f);
        }
    }
}

// Index of the first sample whose running maximum exceeds the time, or the sample count if none
// does. Every sample before it has a time no later than the given one.
int PathMetrics::firstLater(float time) const {
    return static_cast<int>(std::upper_bound(latestTime_.begin(), latestTime_.end(), time) -
                            latestTime_.begin());
}

// Moves the sliding stretch, the samples after w.start up to i, on by one sample. It must be
// called once per sample in order, since w.next chooses the sample. w.front is the position in the
// sightings list of the stretch's first sighting, -1 when it has none; w.mm and w.seconds sum the
// steps between the sightings inside.
void PathMetrics::advance(const Samples& s, int tool, Window& w) {
    const int i = w.next++;
    const ToolSide& side = kToolSides[tool];
    const std::vector<int>& sightings = toolIndex_[tool];
    if (w.toolsSeen < 0)
        w.toolsSeen = side.has(s.raw[0]) ? 1 : 0;
    const bool seen = side.has(s.raw[i]);
    // The list may already hold sightings later than i, so this count marks where the past ends.
    // The step to sample i is not in the sums yet and must not be subtracted below.
    const int seenBefore = w.toolsSeen;
    if (seen)
        ++w.toolsSeen;

    const float now = s.raw[i].elementTime;
    if (!(now >= s.raw[i - 1].elementTime))
        w.lastUnordered = i;
    // The start of the stretch only moves forward while the times inside it
    // keep their order; otherwise it is looked up and the stretch summed
    // anew, each in logarithmic time.
    if (w.lastUnordered > w.start) {
        w.start = stretchStart(s, i);
        extendStepSums(s, tool);
        addAfresh(s, tool, w, &stepSums_[tool]);
        return;
    }
    while (w.start < i && endsStretch(s, now, w.start + 1))
        ++w.start;

    float mm, seconds;
    // A sighting that left takes the step to the next sighting with it.
    while (w.front >= 0 && sightings[w.front] <= w.start) {
        const int next = w.front + 1;
        if (next >= seenBefore) {
            w.front = -1;
            break;
        }
        if (movingStep(side, s.smoothed[sightings[w.front]], s.smoothed[sightings[next]], mm,
                       seconds)) {
            w.mm -= mm;
            w.seconds -= seconds;
        }
        w.front = next;
    }
    if (seen && i > w.start) {
        // The first sighting of a stretch has no partner inside it, so it only sets the front and
        // adds no step.
        if (w.front < 0) {
            w.front = seenBefore;
        } else if (movingStep(side, s.smoothed[sightings[seenBefore - 1]], s.smoothed[i], mm,
                              seconds)) {
            w.mm += mm;
            w.seconds += seconds;
        }
    }
    w.peakMm = std::max(w.peakMm, w.mm);
    w.peakSeconds = std::max(w.peakSeconds, w.seconds);
    // When the sum falls to 0 or below after a positive peak, the test also holds, so an emptied
    // stretch starts again from exact zeros.
    if (!std::isfinite(w.mm) || !std::isfinite(w.seconds) || w.peakMm > kCancellation * w.mm ||
        w.peakSeconds > kCancellation * w.seconds)
        addAfresh(s, tool, w);
}

// Whether sample j is too old for a stretch ending at `now`. At 10.0 a sample at 7.0 stays and one
// at 6.9 ends it. Samples timed before 3 s end it whatever the distance, so the opening seconds
// never count.
bool PathMetrics::endsStretch(const Samples& s, float now, int j) {
    const float t = s.raw[j].elementTime;
    return t < kSpeedWindowSeconds || now - t > kSpeedWindowSeconds;
}

// Rebuilds front, sums and peaks from w.start and w.toolsSeen alone. With `sums` given, settled
// steps come from the stored partial sums and only the rest are added singly.
void PathMetrics::addAfresh(const Samples& s, int tool, Window& w, const StepSums* sums) const {
    const ToolSide& side = kToolSides[tool];
    const std::vector<int>& sightings = toolIndex_[tool];
    const auto seen = sightings.begin() + w.toolsSeen;
    const int first =
        static_cast<int>(std::upper_bound(sightings.begin(), seen, w.start) - sightings.begin());
    w.front = first < w.toolsSeen ? first : -1;
    w.mm = 0.0;
    w.seconds = 0.0;
    // Steps first + 1 .. toolsSeen - 1; step p is summed at position p - 1.
    int p = first + 1;
    if (sums) {
        // With first 2, seven sightings and five stored steps, positions 2 to 4 supply steps 3 to
        // 5, and the loop below adds step 6.
        const int summed = std::min(w.toolsSeen - 1, sums->size());
        if (first < summed) {
            sums->add(first, summed, w.mm, w.seconds);
            p = summed + 1;
        }
    }
    float mm, seconds;
    for (; p < w.toolsSeen; ++p) {
        if (movingStep(side, s.smoothed[sightings[p - 1]], s.smoothed[sightings[p]], mm, seconds)) {
            w.mm += mm;
            w.seconds += seconds;
        }
    }
    w.peakMm = w.mm;
    w.peakSeconds = w.seconds;
}

// Finds the newest sample up to i that ends the stretch, or 0 if none does. lower_ links each
// sample to the nearest earlier one with a strictly smaller time, sample 0 left out: times 5, 7,
// 6, 8 at samples 1 to 4 link to -1, 1, 1, 3. A NaN time ranks as infinitely late, so no sample
// links to it.
int PathMetrics::stretchStart(const Samples& s, int i) {
    auto key = [&](int j) {
        const float t = s.raw[j].elementTime;
        return std::isnan(t) ? std::numeric_limits<float>::infinity() : t;
    };
    for (int j = static_cast<int>(lower_.size()); j <= i; ++j) {
        int p = j - 1;
        while (p >= 1 && !(key(p) < key(j)))
            p = lower_[p];
        if (p < 1) {
            lower_.push_back(-1);
            lowerDepth_.push_back(0);
            lowerJump_.push_back(j);
            continue;
        }
        // Jump links of a skew-binary ancestor list: any sample of the chain
        // is reached in logarithmically many steps.
        const int j1 = lowerJump_[p], j2 = lowerJump_[j1];
        lower_.push_back(p);
        lowerDepth_.push_back(lowerDepth_[p] + 1);
        lowerJump_.push_back(
            lowerDepth_[p] - lowerDepth_[j1] == lowerDepth_[j1] - lowerDepth_[j2] ? j2 : p);
    }
    // The newest sample up to i that ends the stretch has a time below every
    // later one's, so it lies on i's chain; the chain's times fall, and a
    // stretch ends at every time below one that ends it.
    const float now = s.raw[i].elementTime;
    int v = i;
    while (!endsStretch(s, now, v)) {
        if (lower_[v] < 0)
            return 0;
        // A jump is taken only if its target still lies inside the stretch; otherwise it could
        // pass over the newest sample that ends it, so the walk takes the single link.
        v = endsStretch(s, now, lowerJump_[v]) ? lower_[v] : lowerJump_[v];
    }
    return v;
}

// Level k holds sums of 2^k neighbouring steps. An entry that completes a pair carries the pair's
// sum one level up: the fourth step adds steps 2 and 3 to level 1, then all four to level 2.
void PathMetrics::StepSums::push(double mm, double seconds) {
    std::array<double, 2> v{mm, seconds};
    for (size_t k = 0;; ++k) {
        if (levels.size() == k)
            levels.emplace_back();
        levels[k].push_back(v);
        const size_t n = levels[k].size();
        if (n % 2 != 0)
            break;
        const std::array<double, 2>& before = levels[k][n - 2];
        v = {before[0] + v[0], before[1] + v[1]};
    }
}

// Adds the steps at positions from to to - 1, taking an odd end singly and halving the rest. For 1
// to 6 it takes step 1, then the pairs 2-3 and 4-5 from level 1. `to` must not exceed size().
void PathMetrics::StepSums::add(int from, int to, double& mm, double& seconds) const {
    for (size_t k = 0; from < to; ++k, from >>= 1, to >>= 1) {
        if (from & 1) {
            mm += levels[k][static_cast<size_t>(from)][0];
            seconds += levels[k][static_cast<size_t>(from)][1];
            ++from;
        }
        if (to & 1) {
            --to;
            mm += levels[k][static_cast<size_t>(to)][0];
            seconds += levels[k][static_cast<size_t>(to)][1];
        }
    }
}

void PathMetrics::extendStepSums(const Samples& s, int tool) {
    const ToolSide& side = kToolSides[tool];
    const std::vector<int>& sightings = toolIndex_[tool];
    StepSums& sums = stepSums_[tool];
    // Steps between final sightings never change: they are summed once.
    const int finalSightings = static_cast<int>(
        std::lower_bound(sightings.begin(), sightings.end(), s.finalCount) - sightings.begin());
    float mm, seconds;
    for (int p = sums.size() + 1; p < finalSightings; ++p) {
        if (movingStep(side, s.smoothed[sightings[p - 1]], s.smoothed[sightings[p]], mm, seconds))
            sums.push(mm, seconds);
        else
            sums.push(0.0, 0.0);
    }
}

// -1 marks a stretch with under 2 s of counted steps, too short for a speed. It never beats a
// maximum that starts at 0.
float PathMetrics::windowSpeed(const Window& w) {
    return w.seconds >= kSpeedMinSeconds ? static_cast<float>(w.mm / w.seconds) : -1.0f;
}

// Reads the prefix totals up to the end time or finalCount, whichever comes first, then adds the
// unsettled samples. It stops at the first sample later than endTime, even if the clock steps back
// afterwards.
void PathMetrics::pathLengths(const Samples& s, float endTime, float& left, float& right) {
    catchUp(s);
    const int later = firstLater(endTime);
    const int from = std::min(later, s.finalCount);
    float total[2] = {0.0f, 0.0f};
    int previous[2] = {-1, -1};
    if (from > 0) {
        for (int k = 0; k < 2; ++k) {
            total[k] = running_[k][from - 1].path;
            previous[k] = running_[k][from - 1].lastTool;
        }
    }
    for (int i = from; i < later; ++i) {
        for (int k = 0; k < 2; ++k) {
            if (!kToolSides[k].has(s.smoothed[i]))
                continue;
            float mm;
            if (previous[k] >= 0 &&
                stepMm(kToolSides[k], s.smoothed[previous[k]], s.smoothed[i], mm))
                total[k] += mm;
            previous[k] = i;
        }
    }
    left = total[0];
    right = total[1];
}

// Mean speed up to endTime, with the fastest stretch in `maximum`; both are 0 when nothing could
// be measured. Unlike pathLengths, it also counts samples past the first later one if their own
// time is not above endTime.
float PathMetrics::speed(const Samples& s, int tool, float endTime, float& maximum) {
    catchUp(s);
    const ToolSide& side = kToolSides[tool];
    const int n = static_cast<int>(s.raw.size());
    const int from = std::min(firstLater(endTime), s.finalCount);

    double mm = 0.0, seconds = 0.0;
    int last = -1;
    float fastest = 0.0f;
    if (from >= 2) {
        const Running& r = running_[tool][from - 1];
        mm = r.mm;
        seconds = r.seconds;
        last = r.lastTool >= 1 ? r.lastTool : -1;
        fastest = r.fastest;
    }
    auto used = [&](int j) {
        return j >= 1 && side.has(s.smoothed[j]) && !(s.smoothed[j].elementTime > endTime);
    };
    auto use = [&](int j, float stretch) {
        float stepMm, stepSeconds;
        if (last >= 0 && movingStep(side, s.smoothed[last], s.smoothed[j], stepMm, stepSeconds)) {
            mm += stepMm;
            seconds += stepSeconds;
        }
        last = j;
        if (stretch > fastest)
            fastest = stretch;
    };
    // Past the first sample later than endTime, only a sample whose time
    // is earlier than one before it can still count.
    for (auto it = std::lower_bound(earlier_.begin(), earlier_.end(), from);
         it != earlier_.end() && *it < s.finalCount; ++it)
        if (used(*it))
            use(*it, stretchSpeed_[tool][*it]);
    // A copy, because the unsettled samples must not enter the stored window; catchUp advances
    // that one again once they are final.
    Window w = window_[tool];
    for (int j = s.finalCount; j < n; ++j) {
        float stretch = -1.0f;
        if (j >= 1) {
            advance(s, tool, w);
            stretch = windowSpeed(w);
        }
        if (used(j))
            use(j, stretch);
    }
    maximum = fastest;
    return seconds != 0.0 ? static_cast<float>(mm / seconds) : 0.0f;
}

// Feeds one sample to the walk, which splits the run into segments of activity. A segment opens at
// a sighting and closes after usageSegment_ seconds without one, or at the limit. Its tools start
// without a previous position, so travel across the pause is not counted.
void PathMetrics::usageStep(const Samples& s, UsageWalk& w, int i, bool pastLimit) const {
    const ToolSample& r = s.raw[i];
    const float t = r.elementTime;
    const bool any = hasAnyTool(r);
    if (!w.open && any) {
        w.open = true;
        w.firstTime = t;
        w.distance[0] = w.distance[1] = 0.0f;
        w.previous[0] = w.previous[1] = -1;
    }
    if (any)
        w.newestSeen = t;
    for (int k = 0; k < 2; ++k) {
        if (!kToolSides[k].has(r))
            continue;
        float mm;
        // A step without a usable width has no length; skip it as the path
        // and speed metrics do.
        if (w.previous[k] >= 0 &&
            stepMm(kToolSides[k], s.smoothed[w.previous[k]], s.smoothed[i], mm))
            w.distance[k] += mm;
        w.previous[k] = i;
    }
    if (w.open && (t - w.newestSeen >= usageSegment_ || pastLimit)) {
        // The idle tail is left out: with sightings from 10 to 18 s and a 5 s pause, the segment
        // closes at 23 s but counts 8 s.
        const float segmentTime = w.newestSeen - w.firstTime;
        w.totalTime += segmentTime;
        // The tool that travelled further takes the whole segment, and the other's distance is
        // dropped. With 300 mm left and 120 mm right, the left gains 300 mm and all the time; a
        // tie goes to the right.
        if (w.distance[0] > w.distance[1]) {
            w.leftTime += segmentTime;
            w.leftTotal += w.distance[0];
        } else {
            w.rightTotal += w.distance[1];
        }
        w.open = false;
    }
}

// Returns the left tool's share of the credited distance and puts its share of the time in
// timeShare. Both are 0 when the total time or distance is below 0.01.
float PathMetrics::usage(const Samples& s, float endTime, float segmentLength, float timeLimit,
                         float& timeShare) {
    catchUp(s);
    // Stored states depend on the pause length, so a new length discards them and the walk starts
    // over.
    if (segmentLength != usageSegment_) {
        usageSegment_ = segmentLength;
        usageWalked_ = 0;
        usageWalk_ = UsageWalk();
        usageStops_.clear();
    }
    for (; usageWalked_ < s.finalCount; ++usageWalked_) {
        if (usageWalked_ % kUsageStopEvery == 0)
            usageStops_.push_back(usageWalk_);
        usageStep(s, usageWalk_, usageWalked_, false);
    }

    // The walk ends after the first sample past the time limit, or past
    // endTime when that is above 0.
    const int n = static_cast<int>(s.raw.size());
    int last = firstLater(timeLimit);
    if (endTime > 0.0f)
        last = std::min(last, firstLater(endTime));
    UsageWalk w;
    int from = 0;
    if (!usageStops_.empty()) {
        // The state is taken from at or before the end of the walk: with last at 200 and 500 final
        // samples, stop 3 resumes at sample 192. The second bound matters when finalCount is a
        // multiple of 64, since the state for that sample is not stored yet.
        const int stop = std::min(std::min(last, s.finalCount) / kUsageStopEvery,
                                  static_cast<int>(usageStops_.size()) - 1);
        w = usageStops_[stop];
        from = stop * kUsageStopEvery;
    }
    for (int i = from; i < last; ++i)
        usageStep(s, w, i, false);
    // The sample past the limit closes the open segment. If the data ends before any limit, a
    // segment still open adds nothing.
    if (last < n)
        usageStep(s, w, last, true);

    timeShare = 0.0f;
    if (w.totalTime < 0.01f || w.leftTotal + w.rightTotal < 0.01f)
        return 0.0f;
    timeShare = w.leftTime / w.totalTime;
    return w.leftTotal / (w.leftTotal + w.rightTotal);
}

}  // namespace vc
