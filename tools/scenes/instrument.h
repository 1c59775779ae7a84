#pragma once

// A laparoscopic instrument as the camera sees it: a straight, tapered, dark
// shaft that enters the frame from the bottom edge or a side and ends in a
// flat tip. The left instrument rises to the right, the right one to the left.

#include "scenes/scene.h"

#include <array>

namespace scenes {

enum class Side { Left, Right };

struct Instrument {
    Side side = Side::Left;
    cv::Point2f tip{330.f, 330.f};  // centre of the tip face, pixels
    double angleDeg = 25.0;         // shaft above the horizontal
    double tipWidth = 24.0;         // across the shaft at the tip, pixels
    double entryWidth = 36.0;       // across the shaft at its far end
    double length = 380.0;          // tip to far end; reaches beyond the frame
    cv::Scalar colour{40, 40, 40};

    // Unit vector from the tip back along the shaft, towards the border.
    cv::Point2f towardsEntry() const;
    // Unit normal of the shaft (towards the upper edge for the left side).
    cv::Point2f normal() const;
    // Tip corner, far corner, far corner, tip corner (a convex quadrilateral).
    std::array<cv::Point2f, 4> corners() const;
    // Width across the shaft at distance s from the tip along it.
    double widthAt(double s) const;
    // The two tip corners: the one on the upper long edge first.
    std::array<cv::Point2f, 2> tipCorners() const;

    // Fills the shaft into an image (any depth and channel count) in the
    // given value, anti-aliased with sub-pixel corners.
    void fill(cv::Mat& image, cv::Scalar value) const;
};

// An instrument of the given side, tip, angle and widths.
Instrument makeInstrument(Side side, cv::Point2f tip, double angleDeg, double tipWidth,
                          double entryWidth, double length = 380.0);

// The instrument with its tip at `tip` whose shaft leaves the frame through
// the bottom row `fromCorner` pixels away from the frame's corner on its side
// (left corner for the left instrument): the angle follows from the two points.
Instrument instrumentFromBottom(Side side, cv::Point2f tip, double fromCorner, double tipWidth,
                                double entryWidth, cv::Size frame = {kFrameWidth, kFrameHeight});

class InstrumentLayer : public Layer {
public:
    explicit InstrumentLayer(const Instrument& instrument) : instrument_(instrument) {}
    const Instrument& instrument() const { return instrument_; }
    void draw(cv::Mat& frame) const override;

private:
    Instrument instrument_;
};

// Convenience: adds an instrument layer to a scene and returns its parameters.
const Instrument& addInstrument(Scene& scene, const Instrument& instrument);

// The instrument of a side in a scene, or nullptr (the last one when several).
const Instrument* instrumentOn(const Scene& scene, Side side);

}  // namespace scenes
