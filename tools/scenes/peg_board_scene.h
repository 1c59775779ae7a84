#pragma once

// Synthetic frames of the peg-transfer exercise: a tilted peg board with 12
// dark pegs, objects of two colours sitting on some of them, objects held in
// an instrument's jaws, and a lighting gradient over the whole picture. The
// board is given by its placement in the image; the truth (peg tops, board
// corners, peg height, which peg holds what) follows from it.

#include "scenes/instrument.h"
#include "scenes/scene.h"

#include <array>

namespace scenes {

constexpr int kBoardPegs = 12;

struct PegColours {
    static cv::Scalar peg() { return cv::Scalar(30, 30, 30); }
    static cv::Scalar surface() { return cv::Scalar(210, 210, 210); }
    // HSV (60, 127, 200), grey 159.
    static cv::Scalar objectA() { return cv::Scalar(100, 200, 100); }
    // HSV (13, 211, 230), grey 144.
    static cv::Scalar objectB() { return cv::Scalar(40, 120, 230); }
};

enum class PegObject { None, A, B };

cv::Scalar objectColour(PegObject o);

// The board in the image. The model plane (x 100..1100, y 50..700 at the
// board's corners) maps onto a width x (tilt * 0.65 * width) quadrilateral at
// the level of the peg tops; the pegs stand sqrt(1 - tilt^2) * 0.4 * 0.65 *
// width pixels tall, so a flatter view shows shorter pegs.
struct PegBoardLayout {
    cv::Point2f corner0{127.f, 20.f};  // model corner 0 (100, 50), peg-top level
    double width = 600.0;              // from model corner 0 to corner 1
    double tilt = 350.0 / 390.0;       // cosine of the board's tilt towards the camera
    double keystone = 0.0;             // the far (top) edge shorter by this share
    double rotationDeg = 0.0;          // in the image plane, about the board's centre
    bool mirrored = false;             // side 2 (pegs 6..11) on the left
    bool surface = true;               // draw the board surface
    // Drawn peg height in pixels when above 0, whatever the tilt says (a
    // board seen from straight above still shows its pegs).
    double pegRows = 0.0;
};

class PegBoard {
public:
    explicit PegBoard(const PegBoardLayout& layout = {});

    const PegBoardLayout& layout() const { return layout_; }
    // A model point at the level of the peg tops.
    cv::Point2f project(cv::Point2f model) const;
    // Sizes scale with the board: 1.0 at a width of 600 px.
    double scale() const { return layout_.width / 600.0; }
    cv::Point pegTop(int peg) const;
    cv::Point2f pegTopExact(int peg) const;
    // The foot of a peg, one peg height below its top along the image's up.
    cv::Point2f pegBase(int peg) const;
    // Model corners 0..3 at peg-top level, rounded.
    std::array<cv::Point, 4> corners() const;
    std::array<cv::Point2f, 4> cornersExact() const;
    double pegHeight() const { return pegHeight_; }
    // Image direction of "up" on the board (rotated with it).
    cv::Point2f up() const { return up_; }
    // The rectangle an object on the peg covers, as four corners.
    std::array<cv::Point2f, 4> objectCorners(int peg) const;

private:
    PegBoardLayout layout_;
    cv::Matx33d homography_;
    double pegHeight_;
    cv::Point2f up_;
};

using PegLoad = std::array<PegObject, kBoardPegs>;

// Colour A on pegs 0..2 and colour B on 3..5 (side 1), or the same on
// 6..8 and 9..11 (side 2).
PegLoad startLoad(int side = 1);
PegLoad emptyLoad();

class PegBoardLayer : public Layer {
public:
    PegBoardLayer(const PegBoard& board, const PegLoad& load) : board_(board), load_(load) {}
    const PegBoard& board() const { return board_; }
    const PegLoad& load() const { return load_; }
    void draw(cv::Mat& frame) const override;

private:
    PegBoard board_;
    PegLoad load_;
};

// An object off the pegs: in the jaws of an instrument or lying anywhere.
// Held objects appear larger than the ones on the pegs (closer to the camera).
struct LooseObject {
    cv::Point2f centre;
    PegObject colour = PegObject::A;
    cv::Size2f size{52.f, 108.f};
    cv::Rect rect() const;
};

class LooseObjectLayer : public Layer {
public:
    explicit LooseObjectLayer(const LooseObject& object) : object_(object) {}
    const LooseObject& object() const { return object_; }
    void draw(cv::Mat& frame) const override;

private:
    LooseObject object_;
};

// Light falling off across the picture: every pixel scaled by 1 + gx * u +
// gy * v, with u and v running from -0.5 to 0.5 over the width and height.
// Hue and saturation stay, brightness changes.
class LightingLayer : public Layer {
public:
    LightingLayer(double gainX, double gainY) : gainX_(gainX), gainY_(gainY) {}
    void draw(cv::Mat& frame) const override;

private:
    double gainX_, gainY_;
};

// A frame with the board and its load over the instrument background.
struct PegScene {
    cv::Size size{kFrameWidth, kFrameHeight};
    PegBoardLayout layout;
    PegLoad load = startLoad(1);
    std::vector<Instrument> instruments;
    std::vector<LooseObject> loose;  // drawn over the instruments
    double lightX = 0.0, lightY = 0.0;
    double noise = 0.0;
    std::uint64_t noiseSeed = 1;

    Scene scene() const;
    cv::Mat render() const { return scene().render(); }
};

// The instruments of the checked layout, beside the board.
Instrument pegLeftInstrument(cv::Point2f tip = {176.f, 368.f});
Instrument pegRightInstrument(cv::Point2f tip = {662.f, 338.f});

// The object held in an instrument's jaws: centred `reach` pixels beyond the
// tip along the shaft.
LooseObject objectInJaws(const Instrument& instrument, PegObject colour, float reach = 30.f);

}  // namespace scenes
