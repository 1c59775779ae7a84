/*
 * Paints a pad with slit and strip, threads, knots and instruments, and plays back two kinds of
 * scripted run. The runs render a few still pictures in their constructors; frame(index) then
 * picks one by testing the script's windows in a fixed priority. Windows are half-open: the start
 * frame is in, the end frame is out. The pictures come back as cv::Mat headers that share their
 * pixels, so a caller that wants to draw on a frame must clone it first.
 */
#include "scenes/suture_scene.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace scenes {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSlitShadow = 30.0;  // grey levels darker at the strip's edges

cv::Rect scaledRect(const cv::Rect& r, cv::Point origin, double s, cv::Point offset) {
    // Both edges are rounded, not the size, so rectangles that touch before scaling still touch
    // after. At s = 1.5 from origin 0, edges at 3 and 6 go to 5 and 9, and a neighbour starting at
    // 6 starts at 9 too.
    auto at = [&](int v, int o) { return static_cast<int>(std::lround(o + (v - o) * s)); };
    const int x = at(r.x, origin.x), y = at(r.y, origin.y);
    const int x2 = at(r.x + r.width, origin.x), y2 = at(r.y + r.height, origin.y);
    return cv::Rect(x + offset.x, y + offset.y, x2 - x, y2 - y);
}

// The slit is a cut into the pad: its shadow deepens towards the strip, so
// that its darkest row lies right above the strip. A uniform slit would let
// sensor noise choose the target line's row.
void drawSlit(cv::Mat& frame, const SuturePad& p) {
    const cv::Scalar base = SutureColours::slit();
    const int top = p.slit.y, bottom = p.slit.y + p.slit.height - 1;
    for (int y = top; y <= bottom; ++y) {
        // Rows from the strip's nearer edge, 0 for the adjacent one. With 10 rows above the strip
        // the adjacent row is 30 levels darker and the top row 3. Rows inside the strip get no
        // meaningful shade; the strip has to be painted over them afterwards.
        const int fromStrip = y < p.strip.y ? p.strip.y - 1 - y : y - (p.strip.y + p.strip.height);
        // At least 1, since a slit that ends inside the strip would otherwise give a divisor of
        // zero or less.
        const int reach = std::max(
            y < p.strip.y ? p.strip.y - top : bottom - (p.strip.y + p.strip.height) + 1, 1);
        const double shade = kSlitShadow * (1.0 - static_cast<double>(fromStrip) / reach);
        cv::line(frame, {p.slit.x, y}, {p.slit.x + p.slit.width - 1, y},
                 base - cv::Scalar::all(shade), 1);
    }
}

}  // namespace

SuturePad SuturePad::reference(double scale, cv::Point offset) {
    const SuturePad r;
    SuturePad p;
    const cv::Point origin = r.pad.tl();
    p.pad = scaledRect(r.pad, origin, scale, offset);
    p.strip = scaledRect(r.strip, origin, scale, offset);
    p.slit = scaledRect(r.slit, origin, scale, offset);
    return p;
}

cv::Point SuturePad::slitCentre() const {
    return {slit.x + slit.width / 2, slit.y + slit.height / 2};
}

cv::Point SuturePad::targetMidpoint() const { return {slit.x + slit.width / 2, targetRow()}; }

cv::Rect SuturePad::workRegion() const {
    // Reaches 0.7 slit widths past the slit on either side (0.7 + 1 + 0.7 = 2.4) and leaves out
    // the top and bottom tenth of the strip.
    return cv::Rect(slit.x - static_cast<int>(0.7 * slit.width),
                    strip.y + static_cast<int>(0.1 * strip.height),
                    static_cast<int>(2.4 * slit.width), static_cast<int>(0.8 * strip.height));
}

double SuturePad::placementMm(cv::Point2f p) const {
    const cv::Point2f m = targetMidpoint();
    // A distance of padBoxHeight() pixels counts as 64 mm: at a height of 320, 10 px are 2 mm.
    return cv::norm(p - m) * 64.0 / padBoxHeight();
}

void SuturePadLayer::draw(cv::Mat& frame) const {
    cv::rectangle(frame, pad_.pad, SutureColours::pad(), cv::FILLED);
    if (!style_.hidden) {
        drawSlit(frame, pad_);
        cv::rectangle(frame, pad_.strip, SutureColours::strip(), cv::FILLED);
    }
    // The gradient changes everything painted so far, background included; layers added after the
    // pad do not get it.
    if (style_.gradient != 0.0)
        addGradient(frame, style_.gradient);
}

void ThreadLayer::draw(cv::Mat& frame) const {
    for (size_t i = 1; i < points_.size(); ++i)
        cv::line(frame, points_[i - 1], points_[i], colour_, thickness_, cv::LINE_8);
}

void KnotLayer::draw(cv::Mat& frame) const {
    const cv::Point c = knot_.centre;
    const int r = knot_.radius;
    cv::line(frame, c + cv::Point(-r, -r), c + cv::Point(-2 * r, -2 * r), SutureColours::thread(),
             2, cv::LINE_8);
    cv::line(frame, c + cv::Point(r, r), c + cv::Point(2 * r, 2 * r), SutureColours::thread(), 2,
             cv::LINE_8);
    cv::circle(frame, c, r, SutureColours::thread(), cv::FILLED, cv::LINE_8);
}

void addGradient(cv::Mat& frame, double levels) {
    cv::Mat ramp(frame.size(), CV_16SC3);
    for (int x = 0; x < frame.cols; ++x) {
        // Column 0 gets nothing and the last column the full amount; the max keeps a one-column
        // frame from dividing by zero.
        const short v = static_cast<short>(std::lround(levels * x / std::max(frame.cols - 1, 1)));
        ramp.col(x).setTo(cv::Scalar(v, v, v));
    }
    cv::Mat wide;
    frame.convertTo(wide, CV_16SC3);
    wide += ramp;
    wide.convertTo(frame, frame.type());
}

Instrument sutureInstrument(Side side, cv::Point2f tip, double angleDeg, double tipWidth) {
    Instrument ins;
    ins.side = side;
    ins.tip = tip;
    ins.angleDeg = angleDeg;
    ins.tipWidth = tipWidth;
    ins.entryWidth = tipWidth * 1.3;
    const double toBorder = side == Side::Left ? tip.x : kFrameWidth - 1 - tip.x;
    // toBorder is horizontal, so dividing by the cosine gives the distance along the shaft, and 40
    // px more carry the end past the border. A left tip at x = 330 and 12 degrees gives about 337
    // + 40 = 377. The angle must stay well short of 90 degrees, where the cosine reaches 0.
    ins.length = toBorder / std::cos(angleDeg * kPi / 180.0) + 40.0;
    ins.colour = SutureColours::ink();
    return ins;
}

Scene padScene(const SuturePad& pad, PadStyle style, double noise) {
    Scene scene(cv::Size(kFrameWidth, kFrameHeight), SutureColours::background());
    scene.add(std::make_unique<SuturePadLayer>(pad, style));
    if (noise > 0.0)
        scene.setNoise(noise);
    return scene;
}

void addInstrumentsAway(Scene& scene) {
    addInstrument(scene, sutureInstrument(Side::Left, {330.f, 330.f}, 12.0));
    addInstrument(scene, sutureInstrument(Side::Right, {524.f, 330.f}, 12.0));
}

PadPictures::PadPictures(const SuturePad& pad, const Knot& k) {
    bare = padScene(pad).render();
    PadStyle covered;
    covered.hidden = true;
    hidden = padScene(pad, covered).render();
    Scene withTools = padScene(pad);
    addInstrumentsAway(withTools);
    tools = withTools.render();
    Scene withKnot = padScene(pad);
    withKnot.add(std::make_unique<KnotLayer>(k));
    knot = withKnot.render();
}

IntracorporealRun::IntracorporealRun(const IntracorporealScript& script)
    : script_(script), pictures_(pad_, knot_) {
    // Both rows inside one cell of the stitch search's 18 px grid.
    for (int i = 0; i < 2; ++i) {
        Scene s = padScene(pad_);
        const int row = i ? 246 : 240;
        s.add(std::make_unique<ThreadLayer>(std::vector<cv::Point>{{340, row}, {500, row}}, 3));
        stitch_[i] = s.render();
    }
}

bool IntracorporealRun::toolsInView(int index) const {
    for (int at : script_.toolsAt)
        if (index >= at && index < at + kToolFrames)
            return true;
    return false;
}

bool IntracorporealRun::stitching(int index) const {
    for (int k = 0; k < script_.stitches; ++k)
        if (index >= script_.stitchAt[k] && index < script_.stitchAt[k] + kStitchFrames)
            return true;
    return false;
}

int IntracorporealRun::lastToolFrame() const {
    // Stays at -1 when the script has no tool windows; a window running past the end is cut to the
    // last frame.
    int last = -1;
    for (int at : script_.toolsAt)
        last = std::max(last, std::min(at + kToolFrames, script_.frames) - 1);
    return last;
}

cv::Mat IntracorporealRun::frame(int index) const {
    // The first match wins: hidden strip, tools, stitch, knot, bare pad. The tools picture has no
    // knot in it, so tools shown after knotFrom make the knot disappear for that time.
    if (index >= script_.stripHiddenFrom && index < script_.stripHiddenUntil)
        return pictures_.hidden;
    if (toolsInView(index))
        return pictures_.tools;
    if (stitching(index))
        return stitch_[index % 2];
    if (index >= script_.knotFrom)
        return pictures_.knot;
    return pictures_.bare;
}

ExtracorporealRun::ExtracorporealRun(const ExtracorporealScript& script)
    : script_(script), pictures_(pad_, knot_) {
    Scene thread = padScene(pad_);
    thread.add(std::make_unique<ThreadLayer>(threadLine(), 3));
    thread_ = thread.render();
    // Added after thread_ is rendered, so that only pushing_ shows the instrument.
    addInstrument(thread, sutureInstrument(Side::Left, knotPusherTip(), 12.0));
    pushing_ = thread.render();
}

bool ExtracorporealRun::atSlit(int index) const {
    for (int k = 0; k < script_.knots; ++k)
        if (index >= script_.knotAt[k] && index < script_.knotAt[k] + kKnotFrames)
            return true;
    return false;
}

bool ExtracorporealRun::toolsInView(int index) const {
    // Knot windows count as well, though frame() has a picture of its own for them.
    return atSlit(index) || (index >= script_.toolsFrom && index < script_.toolsUntil);
}

int ExtracorporealRun::lastToolFrame() const {
    int last = script_.toolsUntil - 1;
    for (int k = 0; k < script_.knots; ++k)
        last = std::max(last, script_.knotAt[k] + kKnotFrames - 1);
    // Both kinds of window are compared first and the result is cut to the run's length once.
    return std::min(last, script_.frames - 1);
}

cv::Mat ExtracorporealRun::frame(int index) const {
    if (index >= script_.stripHiddenFrom && index < script_.stripHiddenUntil)
        return pictures_.hidden;
    // Tested ahead of the tool window, so where the two overlap the knot pusher is shown. The
    // thread comes after both, and from threadUntil on the knot takes its place.
    if (atSlit(index))
        return pushing_;
    if (index >= script_.toolsFrom && index < script_.toolsUntil)
        return pictures_.tools;
    if (index >= script_.threadFrom && index < script_.threadUntil)
        return thread_;
    if (index >= script_.threadUntil)
        return pictures_.knot;
    return pictures_.bare;
}

}  // namespace scenes
