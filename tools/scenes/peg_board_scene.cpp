/*
 * Maps a flat model of the peg board into the image and draws it, with its objects, loose objects
 * and a brightness ramp, as layers of a Scene. PegBoard computes one homography, peg height and up
 * direction when constructed; its queries and PegBoardLayer read the same values, so the positions
 * a test asks for and the pixels drawn agree. Unrotated boards are drawn as whole-pixel
 * rectangles, rotated ones as coverage-blended polygons. PegScene::scene() stacks the layers in a
 * fixed order: board, instruments, loose objects, then lighting, which scales whatever is already
 * in the frame.
 */
#include "scenes/peg_board_scene.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace scenes {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The model plane of the board: a copy of its own, so that the tests check
// the detector's tables instead of drawing from them.
const std::array<cv::Point2f, kBoardPegs> kModelPegs = {{{200, 200},
                                                         {200, 378},
                                                         {200, 556},
                                                         {483, 200},
                                                         {483, 378},
                                                         {483, 556},
                                                         {685, 258},
                                                         {685, 498},
                                                         {845, 126},
                                                         {845, 630},
                                                         {1005, 258},
                                                         {1005, 498}}};
// Clockwise from the top left. The image corners in the PegBoard constructor keep this order,
// because the transform pairs points by index.
const std::array<cv::Point2f, 4> kModelCorners = {{{100, 50}, {1100, 50}, {1100, 700}, {100, 700}}};

// At scale 1 a peg is 12 px wide; an object on it 44 x 60 px, from 24 px
// below the peg's top.
constexpr double kPegHalfWidth = 6.0;
constexpr double kObjectHalfWidth = 22.0;
constexpr double kObjectTop = 24.0;
constexpr double kObjectHeight = 60.0;

// With y running down, a positive angle turns counter-clockwise on screen: 90 degrees takes (1, 0)
// about the origin to (0, -1).
cv::Point2f rotateAbout(cv::Point2f p, cv::Point2f centre, double angleDeg) {
    const double a = angleDeg * kPi / 180.0;
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    return {static_cast<float>(centre.x + dx * std::cos(a) + dy * std::sin(a)),
            static_cast<float>(centre.y - dx * std::sin(a) + dy * std::cos(a))};
}

// Halves go up on both sides of zero (2.5 to 3, -2.5 to -2), so a shape partly outside the frame
// rounds like one inside it.
int roundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// A band of the given half width running from `from` along `dir` for
// `length` pixels.
std::array<cv::Point2f, 4> band(cv::Point2f from, cv::Point2f dir, double halfWidth,
                                double length) {
    const cv::Point2f n(-dir.y, dir.x);
    const cv::Point2f side = n * static_cast<float>(halfWidth);
    const cv::Point2f to = from + dir * static_cast<float>(length);
    return {from - side, from + side, to + side, to - side};
}

// Looks at the rotation alone: mirrored or keystoned boards still take the whole-pixel path.
bool axisAligned(const PegBoardLayout& l) { return l.rotationDeg == 0.0; }

}  // namespace

// Anything but B gets A's colour, None included, so PegBoardLayer skips empty pegs before asking.
cv::Scalar objectColour(PegObject o) {
    return o == PegObject::B ? PegColours::objectB() : PegColours::objectA();
}

PegBoard::PegBoard(const PegBoardLayout& layout) : layout_(layout) {
    const double w = layout.width;
    // The default layout gives 350 / 390 * 0.65 * 600 = 350 px.
    const double h = layout.tilt * 0.65 * w;
    const cv::Point2f c0 = layout.corner0;
    // Taken off both ends of the top edge: a keystone of 0.2 at width 600 moves each end in by 60
    // and leaves 480 px.
    const float inset = static_cast<float>(layout.keystone * w / 2.0);
    std::array<cv::Point2f, 4> image = {
        {{c0.x + inset, c0.y},
         {static_cast<float>(c0.x + w) - inset, c0.y},
         {static_cast<float>(c0.x + w), static_cast<float>(c0.y + h)},
         {c0.x, static_cast<float>(c0.y + h)}}};
    const cv::Point2f centre(static_cast<float>(c0.x + w / 2.0),
                             static_cast<float>(c0.y + h / 2.0));
    for (cv::Point2f& p : image) {
        p = rotateAbout(p, centre, layout.rotationDeg);
        // Flips about the board's centre, after the rotation. The corners keep their indices, so
        // model corner 0 ends up on the right; in the default layout peg 0 goes from x 187 to 2 *
        // 427 - 187 = 667.
        if (layout.mirrored)
            p.x = 2.0f * centre.x - p.x;
    }
    homography_ = cv::Matx33d(cv::getPerspectiveTransform(kModelCorners.data(), image.data()));
    // Without an explicit pegRows the height follows the tilt: the default gives about 0.441 * 0.4
    // * 0.65 * 600 = 68.8 px. The max keeps a tilt above 1 from putting a negative number under
    // the root.
    pegHeight_ = layout.pegRows > 0.0
                     ? layout.pegRows
                     : std::sqrt(std::max(0.0, 1.0 - layout.tilt * layout.tilt)) * 0.4 * 0.65 * w;
    up_ = rotateAbout(cv::Point2f(0.f, -1.f), cv::Point2f(0.f, 0.f), layout.rotationDeg);
}

cv::Point2f PegBoard::project(cv::Point2f model) const {
    const cv::Vec3d p = homography_ * cv::Vec3d(model.x, model.y, 1.0);
    // The division by the third coordinate makes this a perspective mapping. In the default layout
    // peg 0 at (200, 200) lands at about (187, 100.8).
    return {static_cast<float>(p[0] / p[2]), static_cast<float>(p[1] / p[2])};
}

cv::Point2f PegBoard::pegTopExact(int peg) const {
    // The index is not checked: peg must be 0 to 11.
    return project(kModelPegs[static_cast<size_t>(peg)]);
}

cv::Point PegBoard::pegTop(int peg) const {
    const cv::Point2f p = pegTopExact(peg);
    return {roundHalfUp(p.x), roundHalfUp(p.y)};
}

cv::Point2f PegBoard::pegBase(int peg) const {
    return pegTopExact(peg) - up_ * static_cast<float>(pegHeight_);
}

std::array<cv::Point2f, 4> PegBoard::cornersExact() const {
    std::array<cv::Point2f, 4> c;
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = project(kModelCorners[i]);
    return c;
}

std::array<cv::Point, 4> PegBoard::corners() const {
    std::array<cv::Point, 4> c;
    const auto exact = cornersExact();
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = {roundHalfUp(exact[i].x), roundHalfUp(exact[i].y)};
    return c;
}

std::array<cv::Point2f, 4> PegBoard::objectCorners(int peg) const {
    const double s = scale();
    const cv::Point2f top = pegTopExact(peg) - up_ * static_cast<float>(kObjectTop * s);
    return band(top, -up_, kObjectHalfWidth * s, kObjectHeight * s);
}

PegLoad startLoad(int side) {
    PegLoad load = emptyLoad();
    // Any side other than 1 selects pegs 6 to 11.
    const int first = side == 1 ? 0 : 6;
    for (int i = 0; i < 3; ++i) {
        load[static_cast<size_t>(first + i)] = PegObject::A;
        load[static_cast<size_t>(first + 3 + i)] = PegObject::B;
    }
    return load;
}

PegLoad emptyLoad() {
    PegLoad load;
    load.fill(PegObject::None);
    return load;
}

void PegBoardLayer::draw(cv::Mat& frame) const {
    const PegBoard& b = board_;
    const double s = b.scale();
    // The projection works at peg-top level, so the surface is moved down by one peg height to lie
    // at the pegs' feet.
    const cv::Point2f down = -b.up() * static_cast<float>(b.pegHeight());
    if (b.layout().surface) {
        // Its edges take no part in any test: whole pixels keep it quick.
        std::array<cv::Point, 4> surface;
        const auto exact = b.cornersExact();
        for (size_t i = 0; i < surface.size(); ++i)
            surface[i] = {roundHalfUp(exact[i].x + down.x), roundHalfUp(exact[i].y + down.y)};
        cv::fillConvexPoly(frame, surface.data(), 4, PegColours::surface());
    }
    const int rows = static_cast<int>(std::floor(b.pegHeight()));
    // Each peg is followed by its own object, so the object covers the peg, and a later peg covers
    // earlier ones where they overlap.
    for (int i = 0; i < kBoardPegs; ++i) {
        if (axisAligned(b.layout())) {
            // Whole pixels, so that the peg's top row and middle column are
            // exactly the projected top.
            const cv::Point t = b.pegTop(i);
            const int hw = roundHalfUp(kPegHalfWidth * s);
            // cv::rectangle includes both corners, hence the - 1: at scale 1 a top at x 187 fills
            // columns 181 to 192, 12 px.
            cv::rectangle(frame, cv::Point(t.x - hw, t.y), cv::Point(t.x + hw - 1, t.y + rows - 1),
                          PegColours::peg(), cv::FILLED);
        } else {
            fillPolygonCovered(frame, band(b.pegTopExact(i), -b.up(), kPegHalfWidth * s, rows),
                               PegColours::peg());
        }
        const PegObject o = load_[static_cast<size_t>(i)];
        if (o == PegObject::None)
            continue;
        if (axisAligned(b.layout())) {
            const cv::Point t = b.pegTop(i);
            const int hw = roundHalfUp(kObjectHalfWidth * s);
            // Offset from the rounded top, not the exact one, so object and peg shift together: a
            // top at y 101 puts the object on rows 125 to 184 at scale 1.
            const int y0 = t.y + roundHalfUp(kObjectTop * s);
            cv::rectangle(frame, cv::Point(t.x - hw, y0),
                          cv::Point(t.x + hw - 1, y0 + roundHalfUp(kObjectHeight * s) - 1),
                          objectColour(o), cv::FILLED);
        } else {
            fillPolygonCovered(frame, b.objectCorners(i), objectColour(o));
        }
    }
}

cv::Rect LooseObject::rect() const {
    // Position and size are rounded separately, so the drawn size does not change with the
    // centre's fraction.
    return {roundHalfUp(centre.x - size.width / 2), roundHalfUp(centre.y - size.height / 2),
            roundHalfUp(size.width), roundHalfUp(size.height)};
}

void LooseObjectLayer::draw(cv::Mat& frame) const {
    cv::rectangle(frame, object_.rect(), objectColour(object_.colour), cv::FILLED);
}

void LightingLayer::draw(cv::Mat& frame) const {
    cv::Mat gain(frame.size(), CV_32F);
    for (int y = 0; y < gain.rows; ++y) {
        float* g = gain.ptr<float>(y);
        // Measured at pixel centres, which makes the ramp symmetric: gains average 1 over the
        // frame.
        const double v = (y + 0.5) / gain.rows - 0.5;
        for (int x = 0; x < gain.cols; ++x)
            g[x] = static_cast<float>(1.0 + gainX_ * ((x + 0.5) / gain.cols - 0.5) + gainY_ * v);
    }
    cv::Mat wide, gains;
    // Multiplying in float avoids rounding before the end; the conversion back rounds and clamps,
    // so 230 at a gain of 1.2 becomes 255.
    frame.convertTo(wide, CV_32FC3);
    // Mat::mul needs matching channel counts, so the single gain plane is repeated for all three
    // colours.
    cv::merge(std::vector<cv::Mat>(3, gain), gains);
    wide = wide.mul(gains);
    wide.convertTo(frame, CV_8UC3);
}

Scene PegScene::scene() const {
    Scene s(size);
    s.add(std::make_unique<PegBoardLayer>(PegBoard(layout), load));
    for (const Instrument& i : instruments)
        addInstrument(s, i);
    for (const LooseObject& o : loose)
        s.add(std::make_unique<LooseObjectLayer>(o));
    // Two zero gains would scale every pixel by 1, so the layer is left out.
    if (lightX != 0.0 || lightY != 0.0)
        s.add(std::make_unique<LightingLayer>(lightX, lightY));
    if (noise > 0.0)
        s.setNoise(noise, noiseSeed);
    return s;
}

Instrument pegLeftInstrument(cv::Point2f tip) {
    return makeInstrument(Side::Left, tip, 20.0, 24.0, 36.0);
}

Instrument pegRightInstrument(cv::Point2f tip) {
    return makeInstrument(Side::Right, tip, 20.0, 24.0, 36.0);
}

LooseObject objectInJaws(const Instrument& instrument, PegObject colour, float reach) {
    LooseObject o;
    o.colour = colour;
    // Subtracting the direction towards the entry goes past the tip: with a direction of (-1, 0),
    // a tip at x 176 and a reach of 30 put the centre at x 206.
    o.centre = instrument.tip - instrument.towardsEntry() * reach;
    return o;
}

}  // namespace scenes
