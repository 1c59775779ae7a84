/*
 * Paints the ligating-loop exercise from a frame index. LoopScene::scene() asks the script which
 * phase the index falls in, then adds layers from back to front: target, loop band, thread or its
 * tail, and last the instruments. The order matters because the band reshapes the bar by painting
 * background over it, so the target must already be there. Layers hold copies of what they draw,
 * as drawing happens later, when the scene is rendered.
 */
#include "scenes/loop_scene.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <memory>

namespace scenes {

namespace {

// Inclusive pixel ranges.
void fillRows(cv::Mat& frame, int x0, int x1, int y0, int y1, cv::Scalar colour) {
    cv::rectangle(frame, cv::Point(x0, y0), cv::Point(x1, y1), colour, cv::FILLED);
}

class DrawnLayer : public Layer {
public:
    template <typename F>
    explicit DrawnLayer(F f) : draw_(f) {}
    void draw(cv::Mat& frame) const override { draw_(frame); }

private:
    std::function<void(cv::Mat&)> draw_;
};

template <typename F>
void addDrawn(Scene& s, F f) {
    s.add(std::make_unique<DrawnLayer>(f));
}

// Rows of a band of `thickness` rows centred on a (fractional) row.
int bandTop(double centreRow, int thickness) {
    // Halves round away from zero: around row 294, a band of 2 rows starts at 293.5, so 294, and
    // covers 294-295; one of 4 rows starts at 292.5, so 293, and covers 293-296.
    return static_cast<int>(std::lround(centreRow - 0.5 * (thickness - 1)));
}

// The middle bar's sides repainted with the background over rows y0..y1.
void narrowMiddleBar(cv::Mat& frame, const LoopTarget& t, int y0, int y1, int inset) {
    // With inset 0 the corners would be x0 and x0 - 1, which still fills pixels, so the bar would
    // lose its edges.
    if (inset <= 0)
        return;
    const cv::Scalar background = LoopColours::background();
    const int x0 = t.middleLeft(), x1 = t.middleRight();
    fillRows(frame, x0, x0 + inset - 1, y0, y1, background);
    fillRows(frame, x1 - inset + 1, x1, y0, y1, background);
}

}  // namespace

void drawLoopTarget(cv::Mat& frame, const LoopTarget& t) {
    const cv::Scalar red = LoopColours::target();
    const cv::Rect& b = t.body;
    fillRows(frame, b.x, b.x + b.width - 1, b.y, b.y + b.height - 1, red);
    for (int i = 0; i < 3; ++i) {
        // Only the middle bar moves; the outer two stay in place when the loop is tied.
        const int x0 = t.barX[i] + (i == 1 ? t.middleShift : 0);
        fillRows(frame, x0, x0 + t.barWidth - 1, t.barTop(), t.barBottom, red);
    }
    narrowMiddleBar(frame, t, t.waistTop, t.waistBottom, t.waistInset);
}

void drawLoopBand(cv::Mat& frame, const LoopTarget& t, double centreRow, int thickness) {
    const int y0 = bandTop(centreRow, thickness);
    const int y1 = y0 + thickness - 1;
    constexpr int kSqueeze = 5;
    // The inset fades from 4 px next to the band to 1 px four rows away. Where the waist is
    // already cut deeper, this repaints background and changes nothing.
    for (int d = 1; d < kSqueeze; ++d) {
        narrowMiddleBar(frame, t, y0 - d, y0 - d, kSqueeze - d);
        narrowMiddleBar(frame, t, y1 + d, y1 + d, kSqueeze - d);
    }
    narrowMiddleBar(frame, t, y0, y1, kSqueeze);
    // Drawn after the squeeze, so the thread stands out 2 px beyond the narrowed bar on each side:
    // for a bar at 428-457, red remains at 433-452 and the thread covers 431-454.
    fillRows(frame, t.middleLeft() + kSqueeze - 2, t.middleRight() - kSqueeze + 2, y0, y1,
             LoopColours::thread());
}

void drawFlatLoopBand(cv::Mat& frame, const LoopTarget& t, double centreRow, int thickness) {
    const int y0 = bandTop(centreRow, thickness);
    fillRows(frame, t.middleLeft(), t.middleRight(), y0, y0 + thickness - 1, LoopColours::thread());
}

void drawUncutThread(cv::Mat& frame, const LoopTarget& t, double loopRow) {
    const int x = (t.middleLeft() + t.middleRight()) / 2;
    cv::line(frame, cv::Point(x, 0), cv::Point(x, static_cast<int>(loopRow)), LoopColours::thread(),
             3);
}

void drawThreadPiece(cv::Mat& frame, cv::Point from, cv::Point to, int thickness) {
    cv::line(frame, from, to, LoopColours::thread(), thickness);
}

LoopScene::LoopScene(const LoopScript& script) : script_(script) {
    scissors_ = instrumentFromBottom(Side::Left, cv::Point2f(250.f, 405.f), 70.0, 24.0, 36.0);
    scissors_.colour = LoopColours::scissors();
}

LoopTarget LoopScene::target(int index) const {
    LoopTarget t;
    if (tied(index))
        t.middleShift = kTiedShift;
    return t;
}

double LoopScene::loopRow() const {
    const LoopTarget t;
    // Rows grow downwards, so a higher loop has a smaller row. The target is 250 rows high, giving
    // 0.344 mm per pixel: 3.44 mm above the waist centre at 294 is row 284.
    return t.waistCentre() - script_.loopAboveWaistMm / t.mmPerPixel();
}

bool LoopScene::pusherInView(int index) const {
    return index >= script_.pusherFrom && index < script_.pusherUntil;
}

bool LoopScene::scissorsInView(int index) const {
    return (index >= script_.scissorsFrom && index < script_.scissorsUntil) ||
           (index >= script_.scissorsAgainFrom && index < script_.scissorsAgainUntil);
}

// The pusher works below the middle bar, its tip swinging sideways by 60 px
// each frame: enough moving pixels for the frame's motion test.
Instrument LoopScene::knotPusher(int index) const {
    static constexpr float kSwing[4] = {0.f, 60.f, 120.f, 60.f};
    // The tip column runs 370, 430, 490, 430 and repeats; index must not be negative, as it
    // selects the table entry.
    const cv::Point2f tip(370.f + kSwing[index % 4], 395.f);
    Instrument pusher = instrumentFromBottom(Side::Right, tip, 200.0, 24.0, 36.0);
    pusher.colour = LoopColours::knotPusher();
    return pusher;
}

Scene LoopScene::scene(int index) const {
    Scene s(cv::Size(kFrameWidth, kFrameHeight), LoopColours::background());
    const LoopTarget t = target(index);
    const double row = loopRow();
    addDrawn(s, [t](cv::Mat& f) { drawLoopTarget(f, t); });
    if (tied(index)) {
        if (script_.flatLoop)
            addDrawn(s, [t, row](cv::Mat& f) { drawFlatLoopBand(f, t, row); });
        else
            addDrawn(s, [t, row](cv::Mat& f) { drawLoopBand(f, t, row); });
        // Asked only once the loop is tied, so a cut set earlier in the script shows no tail until
        // then.
        if (cut(index))
            addDrawn(s, [](cv::Mat& f) { drawThreadPiece(f, tailFrom(), tailTo()); });
        else
            addDrawn(s, [t, row](cv::Mat& f) { drawUncutThread(f, t, row); });
    }
    if (pusherInView(index))
        addInstrument(s, knotPusher(index));
    if (scissorsInView(index))
        addInstrument(s, scissors_);
    return s;
}

}  // namespace scenes
