#pragma once

namespace vc {

// An instrument's straight shaft: where its line enters the image (border) and
// where the dark shaft ends inside it (inner), in analysed-frame pixels with
// rows counted from the instruments' entry edge.
struct ShaftSegment {
    int borderX = 0;
    int borderY = 0;
    int innerX = 0;
    int innerY = 0;
};

}  // namespace vc
