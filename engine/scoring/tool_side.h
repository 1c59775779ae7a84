// One instrument's fields of a ToolSample, and the millimetres of its step
// between two samples: what the path history and its running metrics share.
#pragma once

#include "visioncore/records.h"

#include <cmath>

namespace vc {

struct ToolSide {
    bool left;
    int x(const ToolSample& s) const { return left ? s.leftToolTipX : s.rightToolTipX; }
    int y(const ToolSample& s) const { return left ? s.leftToolTipY : s.rightToolTipY; }
    float width(const ToolSample& s) const { return left ? s.pixelWidthLeft : s.pixelWidthRight; }
    bool has(const ToolSample& s) const { return x(s) != 0; }
    void setTip(ToolSample& s, int nx, int ny) const {
        (left ? s.leftToolTipX : s.rightToolTipX) = nx;
        (left ? s.leftToolTipY : s.rightToolTipY) = ny;
    }
    void setWidth(ToolSample& s, float w) const {
        (left ? s.pixelWidthLeft : s.pixelWidthRight) = w;
    }
};

inline constexpr ToolSide kToolSides[2] = {{true}, {false}};

// A step of 1 s or more is a gap in the sightings, not movement.
inline constexpr float kMaxStepSeconds = 1.0f;

inline bool hasAnyTool(const ToolSample& s) { return s.leftToolTipX != 0 || s.rightToolTipX != 0; }

inline float pixelDistance(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

// Millimetres of one step of a tool between two samples; false when the mean
// shaft width gives no scale.
inline bool stepMm(const ToolSide& side, const ToolSample& a, const ToolSample& b, float& mm) {
    const float w = (side.width(a) + side.width(b)) * 0.5f;
    if (!(w > 0.0f))
        return false;
    const float d = pixelDistance(static_cast<float>(side.x(a)), static_cast<float>(side.y(a)),
                                  static_cast<float>(side.x(b)), static_cast<float>(side.y(b)));
    mm = d * kShaftWidthMm / w;
    return true;
}

// The step from `earlier` to `later` when it counts as movement: shorter
// than kMaxStepSeconds and with a scale.
inline bool movingStep(const ToolSide& side, const ToolSample& earlier, const ToolSample& later,
                       float& mm, float& seconds) {
    seconds = later.elementTime - earlier.elementTime;
    return seconds < kMaxStepSeconds && stepMm(side, earlier, later, mm);
}

}  // namespace vc
