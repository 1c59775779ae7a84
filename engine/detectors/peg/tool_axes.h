// How far a point lies from the instruments' shaft lines in one frame of the
// tool path history. An operation on the history that only the peg-transfer
// referee uses; it lives with the referee because it needs the line geometry,
// which the scoring layer of the history does not see.
#pragma once

namespace vc {

class ToolPathHistory;

// Distances of (x, y) from the line through each instrument's tip and second
// point in smoothed sample `index`; -1.0 for an instrument the sample does not
// have (and for both outside the history).
void distanceToToolAxes(const ToolPathHistory& history, int index, float& left, float& right,
                        float x, float y);

}  // namespace vc
