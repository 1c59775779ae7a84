/*
 * Models an instrument as a tapered quadrilateral and puts it into scenes as a layer. The geometry
 * builds on towardsEntry(): normal() turns that direction by 90 degrees, corners() combines both
 * with the half widths, and fill() paints the result. Derived values are computed on each call, so
 * changing a field needs no update step.
 */
#include "scenes/instrument.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace scenes {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

cv::Point2f Instrument::towardsEntry() const {
    const double a = angleDeg * kPi / 180.0;
    // Image rows grow downwards, so the positive sine points down to the border. At 25 degrees the
    // left side gives about (-0.91, 0.42).
    const double dx = side == Side::Left ? -std::cos(a) : std::cos(a);
    return {static_cast<float>(dx), static_cast<float>(std::sin(a))};
}

cv::Point2f Instrument::normal() const {
    const cv::Point2f d = towardsEntry();
    // For the right instrument this points towards the lower edge, so corner 0 is its lower tip
    // corner.
    return {-d.y, d.x};
}

double Instrument::widthAt(double s) const {
    return tipWidth + (entryWidth - tipWidth) * s / length;
}

std::array<cv::Point2f, 4> Instrument::corners() const {
    const cv::Point2f d = towardsEntry();
    const cv::Point2f n = normal();
    const cv::Point2f far = tip + d * static_cast<float>(length);
    const float h1 = static_cast<float>(tipWidth / 2.0);
    const float h0 = static_cast<float>(entryWidth / 2.0);
    // The order follows the outline, so the edges do not cross.
    return {tip + n * h1, far + n * h0, far - n * h0, tip - n * h1};
}

std::array<cv::Point2f, 2> Instrument::tipCorners() const {
    const auto c = corners();
    // The smaller y is higher in the image: corner 0 on the left instrument, corner 3 on the right
    // one.
    return c[0].y <= c[3].y ? std::array<cv::Point2f, 2>{c[0], c[3]}
                            : std::array<cv::Point2f, 2>{c[3], c[0]};
}

void Instrument::fill(cv::Mat& image, cv::Scalar value) const {
    fillPolygonCovered(image, corners(), value);
}

Instrument makeInstrument(Side side, cv::Point2f tip, double angleDeg, double tipWidth,
                          double entryWidth, double length) {
    Instrument ins;
    ins.side = side;
    ins.tip = tip;
    ins.angleDeg = angleDeg;
    ins.tipWidth = tipWidth;
    ins.entryWidth = entryWidth;
    ins.length = length;
    return ins;
}

Instrument instrumentFromBottom(Side side, cv::Point2f tip, double fromCorner, double tipWidth,
                                double entryWidth, cv::Size frame) {
    Instrument ins;
    ins.side = side;
    ins.tip = tip;
    ins.tipWidth = tipWidth;
    ins.entryWidth = entryWidth;
    const double entryX = side == Side::Left ? fromCorner : frame.width - 1 - fromCorner;
    const double rise = (frame.height - 1) - tip.y;
    // The absolute value drops the direction, which towardsEntry() restores from the side. The tip
    // must therefore lie further inwards than entryX. Tip (250, 405) with fromCorner 70 in a
    // 480-row frame gives rise 74, run 180 and about 22 degrees.
    const double run = std::abs(tip.x - entryX);
    ins.angleDeg = std::atan2(rise, run) * 180.0 / kPi;
    return ins;
}

void InstrumentLayer::draw(cv::Mat& frame) const { instrument_.fill(frame, instrument_.colour); }

const Instrument& addInstrument(Scene& scene, const Instrument& instrument) {
    // The reference is to the layer's own copy, so it is valid only as long as that layer exists.
    return scene.add(std::make_unique<InstrumentLayer>(instrument)).instrument();
}

const Instrument* instrumentOn(const Scene& scene, Side side) {
    const Instrument* found = nullptr;
    for (const InstrumentLayer* l : scene.layersOf<InstrumentLayer>())
        if (l->instrument().side == side)
            found = &l->instrument();
    return found;
}

}  // namespace scenes
