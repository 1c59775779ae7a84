/*
 * Measures how far a point lies from each instrument's shaft in one history sample, taking the
 * shaft as the endless line through the tip and a second point.
 */
#include "detectors/peg/tool_axes.h"

#include "scoring/tool_path_history.h"
#include "vision/geometry.h"

namespace vc {

void distanceToToolAxes(const ToolPathHistory& history, int index, float& left, float& right,
                        float x, float y) {
    left = right = -1.0f;
    if (index < 0 || index >= history.size())
        return;
    const ToolSample& s = history.smoothed()[static_cast<size_t>(index)];
    auto distance = [&](int tipX, int tipY, int upX, int upY) {
        const LineEquation axis =
            lineThroughPoints(static_cast<float>(tipX), static_cast<float>(tipY),
                              static_cast<float>(upX), static_cast<float>(upY));
        return pointLineDistance(axis, x, y);
    };
    // A tip x of 0 counts as no instrument, so the -1 set at the top stays for that hand.
    if (s.leftToolTipX != 0)
        left = distance(s.leftToolTipX, s.leftToolTipY, s.upLeftToolTipX, s.upLeftToolTipY);
    if (s.rightToolTipX != 0)
        right = distance(s.rightToolTipX, s.rightToolTipY, s.upRightToolTipX, s.upRightToolTipY);
}

}  // namespace vc
