// Scripted FrameRecords for engine tests: frame ranges with tip positions,
// shaft widths and flags, at 30 frames per second (frame f is at f / 30 s).
#pragma once

#include "scoring/event_codes.h"
#include "scoring/recog_server.h"
#include "visioncore/records.h"

#include <cstring>
#include <functional>
#include <vector>

namespace vc_test {

constexpr float kFps = 30.0f;

inline float frameTime(int frame) { return static_cast<float>(frame) / kFps; }

// Elapsed exercise time of `frame` on a clock started at frame `clockFrame`.
inline float elapsedAt(int frame, int clockFrame) {
    return frameTime(frame) - frameTime(clockFrame);
}

class RecordScript {
public:
    using Edit = std::function<void(FrameRecord&, int frame)>;

    // Any change on the frames [first, last).
    RecordScript& on(int first, int last, Edit edit) {
        edits_.push_back({first, last, std::move(edit)});
        return *this;
    }

    // A field set to `value` on [first, last).
    template <typename T, typename V>
    RecordScript& set(int first, int last, T FrameRecord::*field, V value) {
        return on(first, last,
                  [field, value](FrameRecord& r, int) { r.*field = static_cast<T>(value); });
    }

    // The left tip at (x, y) on `first`, moving (dx, dy) pixels per frame;
    // its second point 60 pixels further down the shaft.
    RecordScript& left(int first, int last, int x, int y, float width, int dx = 0, int dy = 0) {
        return tool(true, first, last, x, y, width, dx, dy);
    }

    RecordScript& right(int first, int last, int x, int y, float width, int dx = 0, int dy = 0) {
        return tool(false, first, last, x, y, width, dx, dy);
    }

    // No instrument on [first, last), whatever earlier lines said.
    RecordScript& noTools(int first, int last) {
        return on(first, last, [](FrameRecord& r, int) {
            const float t = r.tools.elementTime;
            std::memset(&r.tools, 0, sizeof r.tools);
            r.tools.elementTime = t;
        });
    }

    // Frames 0 .. count-1, edits applied in the order they were written.
    std::vector<FrameRecord> build(int count) const {
        std::vector<FrameRecord> records(static_cast<size_t>(count));
        for (int f = 0; f < count; ++f) {
            FrameRecord& r = records[static_cast<size_t>(f)];
            std::memset(&r, 0, sizeof r);
            r.numFrame = f;
            r.seconds = frameTime(f);
            r.tools.elementTime = r.seconds;
            for (const Range& e : edits_) {
                if (f >= e.first && f < e.last)
                    e.edit(r, f);
            }
        }
        return records;
    }

    std::vector<ToolSample> samples(int count) const {
        std::vector<ToolSample> out;
        for (const FrameRecord& r : build(count))
            out.push_back(r.tools);
        return out;
    }

private:
    RecordScript& tool(bool isLeft, int first, int last, int x, int y, float width, int dx,
                       int dy) {
        return on(first, last, [=](FrameRecord& r, int f) {
            ToolSample& t = r.tools;
            const int k = f - first;
            (isLeft ? t.leftToolTipX : t.rightToolTipX) = x + dx * k;
            (isLeft ? t.leftToolTipY : t.rightToolTipY) = y + dy * k;
            (isLeft ? t.upLeftToolTipX : t.upRightToolTipX) = x + dx * k;
            (isLeft ? t.upLeftToolTipY : t.upRightToolTipY) = y + dy * k + 60;
            (isLeft ? t.pixelWidthLeft : t.pixelWidthRight) = width;
        });
    }

    struct Range {
        int first;
        int last;
        Edit edit;
    };
    std::vector<Range> edits_;
};

// First index at or after `from` whose result carries `code`; -1 when none.
template <typename Results>
int firstCode(const Results& results, int code, int from = 0) {
    for (int i = from; i < static_cast<int>(results.size()); ++i) {
        if (results[static_cast<size_t>(i)].eventCode == code)
            return i;
    }
    return -1;
}

// A fresh server of `taskType`, with the service's scoring constants, over
// the whole script.
inline std::vector<ServerResult> runServer(int taskType, const std::vector<FrameRecord>& records,
                                           int timeTarget = 0, int numberOfPoints = 0) {
    vc::RecogServer server(taskType);
    server.setScoring(timeTarget, numberOfPoints);
    std::vector<ServerResult> results;
    results.reserve(records.size());
    for (const FrameRecord& r : records)
        results.push_back(server.evaluate(r));
    return results;
}

// First index whose result carries final metrics; -1 when none.
template <typename Results>
int firstFinal(const Results& results) {
    for (int i = 0; i < static_cast<int>(results.size()); ++i) {
        if (vc::isFinalCode(results[static_cast<size_t>(i)].eventCode))
            return i;
    }
    return -1;
}

// Frames whose result carries `code`.
template <typename Results>
int countCodes(const Results& results, int code) {
    int n = 0;
    for (const auto& r : results)
        n += r.eventCode == code;
    return n;
}

}  // namespace vc_test
