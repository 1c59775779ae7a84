/*
 * Renders a run with two moving instruments and can write it to a video file. A frame index is
 * first turned into a working frame k, counted from the first frame with instruments; the tip
 * functions map k to positions, and toolsFrame() scales and draws them. Positions depend on k
 * alone, so a test can compute the expected tips for a frame.
 */
#include "scenes/generic_task_scene.h"

#include <opencv2/videoio.hpp>

#include <cmath>

namespace scenes {

namespace {

// Triangle wave of the given amplitude, `step` pixels per frame.
double triangle(int i, double step, double amplitude) {
    // One period is 4 * amplitude pixels of travel. With step 3 and amplitude 45 the value is 45
    // at i = 15, 0 at 30, -45 at 45 and 0 again at 60. Expects i >= 0, because fmod keeps the
    // sign.
    const double p = std::fmod(i * step, 4.0 * amplitude);
    if (p < amplitude)
        return p;
    if (p < 3.0 * amplitude)
        return 2.0 * amplitude - p;
    return p - 4.0 * amplitude;
}

Instrument scaled(Side side, cv::Point2f tip, float scale) {
    Instrument ins;
    // The angle keeps its default, since scaling all lengths alike leaves angles unchanged.
    ins.side = side;
    ins.tip = tip * scale;
    ins.tipWidth = GenericTaskScene::kTipWidth * scale;
    ins.entryWidth = 36.0 * scale;
    ins.length = 380.0 * scale;
    return ins;
}

}  // namespace

// Left tip sideways at 3 px per frame, right tip up and down at 2.5 px.
cv::Point2f GenericTaskScene::leftTip(int k) {
    return {static_cast<float>(330.0 + triangle(k, 3.0, 45.0)), 330.0f};
}

cv::Point2f GenericTaskScene::rightTip(int k) {
    return {524.0f, static_cast<float>(320.0 + triangle(k, 2.5, 25.0))};
}

bool GenericTaskScene::toolsInView(int index) const {
    const int k = index - script_.firstToolFrame;
    return k >= 0 && k < script_.toolFrames;
}

cv::Mat GenericTaskScene::toolsFrame(cv::Size size, cv::Point2f left, cv::Point2f right,
                                     float scale) {
    // Size and scale are independent: doubling the picture takes both a doubled size and scale 2.
    Scene scene(size);
    addInstrument(scene, scaled(Side::Left, left, scale));
    addInstrument(scene, scaled(Side::Right, right, scale));
    return scene.render();
}

cv::Mat GenericTaskScene::frame(int index, cv::Size size, float scale) const {
    if (!toolsInView(index))
        return Scene(size).render();
    const int k = index - script_.firstToolFrame;
    return toolsFrame(size, leftTip(k), rightTip(k), scale);
}

bool GenericTaskScene::writeVideo(const std::string& path) const {
    const cv::Size size(kFrameWidth, kFrameHeight);
    cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('F', 'F', 'V', '1'),
                           kFramesPerSecond, size);
    if (!writer.isOpened())
        return false;
    // Rendered once and reused for the frames without instruments, 340 of 520 in the default
    // script.
    const cv::Mat empty = Scene(size).render();
    for (int i = 0; i < script_.totalFrames; ++i)
        writer.write(toolsInView(i) ? frame(i) : empty);
    return true;
}

}  // namespace scenes
