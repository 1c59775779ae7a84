/*
 * Composes the run's screens and hands them to the display. setupTask builds the painter, and
 * setFrameSize, which must follow it, sizes that painter and renders the run buttons. On each pass
 * composeFrame clears a canvas taller than the frame, draws the texts and buttons, lays the frame
 * over it and calls blitCanvas, which adds the time-out banner's text and sends the canvas through
 * present. Screens with their own layout are painted straight into the frame by drawPainterScreen
 * or drawCameraChoice. Hover flags, the banner flag and the shown mode are atomic members, while
 * the preview rectangles are guarded by choiceMutex_.
 */
#include "client/gui/screen_layout.h"
#include "client/screens/interface_painter.h"
#include "client/screens/print_interface.h"
#include "client/threads/display_sink.h"
#include "client/threads/run_outcome.h"
#include "client/threads/video_thread.h"
#include "client/threads/write_video_thread.h"
#include "client/core/web_service_client.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>

namespace {

// Serves as background and also as the key by which showTimeOut tells the banner's text from its
// ground, so both must use this same value.
const cv::Scalar kGrey(64, 64, 64);
const cv::Scalar kWhite(255, 255, 255);

QRect toQRect(const cv::Rect& r) { return QRect(r.x, r.y, r.width, r.height); }
cv::Rect toCvRect(const QRect& r) { return cv::Rect(r.x(), r.y(), r.width(), r.height()); }

// Copies `image` into `target` at `at`, leaving out what falls outside it.
void place(const cv::Mat& image, cv::Mat& target, cv::Point at, const cv::Mat& mask = cv::Mat()) {
    // Image and target need the same number of channels, because the copy goes into a view of the
    // target and cannot change its type.
    if (image.empty() || target.empty())
        return;
    const cv::Rect inside = cv::Rect(at, image.size()) & cv::Rect({}, target.size());
    if (inside.area() <= 0)
        return;
    // Shifts the visible part into the image's own coordinates. A 40 x 40 image at (-10, 5) is
    // visible at (0, 5), 30 x 40, and is read from (10, 0).
    const cv::Rect source = inside - at;
    if (mask.empty())
        image(source).copyTo(target(inside));
    else
        image(source).copyTo(target(inside), mask(source));
}

}  // namespace

void Video_thread::setupTask(const TaskSettings& settings, const KeyValueFile* langTexts,
                             const KeyValueFile* targetTexts, const std::array<cv::Mat, 3>& icons,
                             const QJsonObject& target, const QJsonArray& statistics,
                             const QJsonObject& endInfo) {
    Opt = settings;
    langTexts_ = langTexts;
    targetTexts_ = targetTexts;
    targetTime_ = static_cast<float>(jsonDouble(target, QStringLiteral("Timetarget")));
    // Drops the former task's painter first. Without language texts there is none, and then
    // composeFrame does nothing and the button rectangles are empty.
    painter_.reset();
    print_.reset();
    if (langTexts_) {
        painter_ = std::make_unique<InterfacePainter>(*langTexts_, target, statistics, endInfo,
                                                      Opt.TYPE_TASK, Opt.CLIENT_NAME);
        print_ = std::make_unique<PrintInterface>();
        print_->setData(*langTexts_, Opt.TYPE_TASK, Opt.CLIENT_NAME);
    }
    icons_ = icons;
    for (size_t i = 0; i < icons_.size(); ++i) {
        iconMasks_[i].release();
        if (icons_[i].empty())
            continue;
        cv::Mat grey;
        cv::cvtColor(icons_[i], grey,
                     icons_[i].channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
        // Icon pixels with a grey value of 51 or more are drawn; those of 50 or less are masked
        // out, so the screen behind shows through.
        cv::threshold(grey, iconMasks_[i], 50, 255, cv::THRESH_BINARY);
        // The frame has three channels, so the alpha channel has to go before place copies the
        // icon. The conversion allocates new pixels and leaves the caller's icon as it was.
        if (icons_[i].channels() == 4)
            cv::cvtColor(icons_[i], icons_[i], cv::COLOR_BGRA2BGR);
    }
}

void Video_thread::setFrameSize(int width, int height) {
    frameWidth_ = width;
    frameHeight_ = height;
    sources_.setAnnouncedSize(cv::Size(width, height));
    // composeFrame allocates the canvas when it is empty, so releasing it here is what makes it
    // take the new size.
    canvas_.release();
    if (!painter_)
        return;
    painter_->setScreenSize(width, height);
    // Plain images take 0 to 2 and hovered ones 3 to 5 in the same order, so a button's hovered
    // image lies three places after its plain one. drawRunButtons relies on this.
    buttons_ = {painter_->makeCancelButton(false), painter_->makePauseButton(false),
                painter_->makeFinishButton(false), painter_->makeCancelButton(true),
                painter_->makePauseButton(true),   painter_->makeFinishButton(true)};
}

QRect Video_thread::buttonRect(int index) const {
    if (!painter_)
        return QRect(0, 0, 0, 0);
    const QRect view = painter_->resultView();
    // Places a 40 x 40 icon 80 rows above the view's lower edge. In a view of 1280 x 720 at the
    // origin, index 2 lies at (20, 640), index 8 at (80, 640) and index 4, measured from the
    // right, at (1200, 640).
    auto icon = [&](int dx, bool fromRight) {
        return QRect(fromRight ? view.x() + view.width() - dx : view.x() + dx,
                     view.y() + view.height() - 80, 40, 40);
    };
    switch (index) {
    case 0: return painter_->cancelRect();
    case 1: return painter_->exitRect();
    case 2: return icon(20, false);
    case 3: return painter_->stopAndSaveRect();
    case 4: return icon(80, true);
    case 5: return painter_->cameraRect(0);
    case 6: return painter_->cameraRect(1);
    case 7: return painter_->onceMoreRect();
    case 8: return icon(80, false);
    case 9: return painter_->pauseRect();
    case 10: return painter_->continueRect();
    case 11: return painter_->finishRect();
    case 12: return painter_->resumeRect();
    default: return QRect(0, 0, 0, 0);
    }
}

QRect Video_thread::captionRect(int index) const {
    if (!painter_)
        return QRect(0, 0, 0, 0);
    switch (index) {
    case 0: return painter_->cancelCaptionRect();
    case 3: return painter_->stopAndSaveCaptionRect();
    case 12: return painter_->resumeCaptionRect();
    default: return QRect(0, 0, 0, 0);
    }
}

// Returns false and leaves the outputs untouched unless the camera choice is on screen. Either
// pointer may be null. The rectangles are those of the last previews read, and are empty before
// the first.
bool Video_thread::cameraChoiceRects(QRect* first, QRect* second) const {
    if (!choiceShown_)
        return false;
    std::lock_guard<std::mutex> lock(choiceMutex_);
    if (first)
        *first = previews_[0];
    if (second)
        *second = previews_[1];
    return true;
}

ScreenLayout Video_thread::layout() const {
    return ScreenLayout{QSize(Opt.SCREEN_WIDTH, Opt.SCREEN_HEIGHT),
                        QSize(frameWidth_, frameHeight_)};
}

void Video_thread::attachWindow(DisplaySink* display) {
    // Stored before painting, since present reads it. The display is not owned and must outlive
    // its use here; null turns presenting off.
    display_ = display;
    paintBackground();
}

void Video_thread::present(const cv::Mat& image, int x, int y) {
    // Loaded once, so that the check and the call below use the same pointer even if another
    // thread changes it.
    DisplaySink* display = display_.load();
    if (!display || image.empty())
        return;
    // The picture leaves with its own pixels, in the screen's byte order.
    const QImage view(image.data, image.cols, image.rows, static_cast<int>(image.step),
                      QImage::Format_RGB888);
    display->present(view.rgbSwapped(), QPoint(x, y));
}

void Video_thread::paintBackground() {
    if (Opt.SCREEN_WIDTH <= 0 || Opt.SCREEN_HEIGHT <= 0)
        return;
    present(cv::Mat(Opt.SCREEN_HEIGHT, Opt.SCREEN_WIDTH, CV_8UC3, kGrey), 0, 0);
}

void Video_thread::blitCanvas() {
    const QPoint at = layout().canvasOrigin();
    // The canvas covers the banner's place on the screen: the banner's text
    // goes over it, or it would be gone with the next frame.
    if (timeOutShown_ && !banner_.empty()) {
        // The overlap is found in screen coordinates; taking off the canvas origin gives the place
        // in the canvas. With the origin at (100, 50), screen point (300, 150) is canvas point
        // (200, 100).
        const cv::Rect onScreen = cv::Rect(at.x(), at.y(), canvas_.cols, canvas_.rows) &
                                  cv::Rect(0, 0, banner_.cols, banner_.rows);
        if (!onScreen.empty()) {
            banner_(onScreen).copyTo(canvas_(onScreen - cv::Point(at.x(), at.y())),
                                     bannerText_(onScreen));
        }
    }
    present(canvas_, at.x(), at.y());
}

void Video_thread::setNoHover() {
    pauseHovered_ = false;
    finishHovered_ = false;
    cancelHovered_ = false;
}

QByteArray Video_thread::informationMessage() const {
    // Read once, so the key test and the text use the same code. A code with a text of its own
    // wins over the service notice.
    const int code = messageCode_;
    if (!messageTextKey(code) && !serviceNotice_.isEmpty())
        return serviceNotice_;
    return langTexts_ ? messageText(*langTexts_, code) : QByteArrayLiteral("OK");
}

void Video_thread::drawInformationLine() {
    // One reading serves both figures, so they agree. With a target of 60 and 12.5 seconds gone
    // the line says 47.5; at 61 seconds it says -1.0, as the countdown runs on past zero.
    const float t = shownSeconds();
    char line[300];
    std::snprintf(line, sizeof line, "FPS = %d(%d); MES = %s", captureFps.framesLastSecond(),
                  recognitionFps.framesLastSecond(), informationMessage().constData());
    cv::putText(canvas_, line, cv::Point(0, 55), cv::FONT_HERSHEY_SIMPLEX, 0.7, kWhite, 2);
    // Without a target (0, as when the service did not answer) there is
    // nothing to count down to.
    std::snprintf(line, sizeof line, "TARGET = %.1f", targetTime_ > 0 ? targetTime_ - t : 0.0f);
    cv::putText(canvas_, line, cv::Point(static_cast<int>(0.858 * canvas_.cols), 55),
                cv::FONT_HERSHEY_SIMPLEX, 0.7, kWhite, 2);
    std::snprintf(line, sizeof line, "%.1f", t);
    cv::putText(canvas_, line, cv::Point(canvas_.cols / 2, 55), cv::FONT_HERSHEY_SIMPLEX, 1.3,
                kWhite, 2);
}

void Video_thread::drawRunButtons() {
    place(buttons_[pauseHovered_ ? 4 : 1], canvas_, toCvRect(painter_->pauseRect()).tl());
    place(buttons_[cancelHovered_ ? 3 : 0], canvas_, toCvRect(painter_->cancelRect()).tl());
    place(buttons_[finishHovered_ ? 5 : 2], canvas_, toCvRect(painter_->finishRect()).tl());
}

void Video_thread::drawPainterScreen(cv::Mat& frame, int mode) {
    {
        // The view shares the frame's pixels. The block ends the painter, then the view, before
        // OpenCV draws into the frame again.
        QImage view = InterfacePainter::frameView(frame);
        QPainter painter(&view);
        switch (mode) {
        case kRunningScreen:
            // composeFrame comes here in this mode only while the time is zero or below, so the
            // start screen gets a value such as -2 for -2.7.
            painter_->drawStartScreen(painter, static_cast<int>(shownTime_));
            break;
        case kResultScreen: painter_->drawResultScreen(painter, resultSummary()); break;
        case kErrorScreen: painter_->drawMessageScreen(painter, messageCode_); break;
        case kPracticeScreen: painter_->drawStopScreen(painter); break;
        case kPauseScreen: painter_->drawResumeScreen(painter); break;
        default: break;
        }
    }
    if (mode == kRunningScreen) {
        drawRunButtons();
        // The first of two background repaints; composeFrame makes the second once the clock is
        // above zero.
        if (backgroundRepaints_ == 0) {
            paintBackground();
            ++backgroundRepaints_;
        }
    } else if (mode == kResultScreen) {
        // The save icon has its hit area but is not drawn.
        for (int i : {0, 1}) {
            const QRect r = buttonRect(i == 0 ? 2 : 8);
            place(icons_[i], frame, cv::Point(r.x(), r.y()), iconMasks_[i]);
        }
        // Written after the icons are placed, so they are in the picture. The flag keeps later
        // passes from writing the file again.
        if (!resultImageSaved_) {
            cv::imwrite(QFile::encodeName(logPath(kResultImageName)).toStdString(), frame);
            resultImageSaved_ = true;
        }
    }
}

void Video_thread::drawCameraChoice(cv::Mat& frame) {
    // Gives the caller's Mat new black pixels instead of clearing the old ones, so another Mat
    // sharing those is not changed.
    frame = cv::Mat(frameHeight_, frameWidth_, CV_8UC3, cv::Scalar::all(0));
    choiceShown_ = true;
    cv::Mat first, second;
    // When no previews can be read, the screen shows the title alone and the rectangles keep their
    // earlier values.
    if (sources_.readPreviews(first, second)) {
        const int w = static_cast<int>(0.25 * frameWidth_);
        const cv::Mat* cameras[2] = {&first, &second};
        for (int i = 0; i < 2; ++i) {
            const cv::Mat& camera = *cameras[i];
            const int h = w * camera.rows / std::max(1, camera.cols);
            // With a 1280 x 720 frame and 640 x 480 cameras, each preview is 320 x 240; they start
            // at x = 160 and x = 800, both at y = 240.
            const cv::Rect r(i == 0 ? w / 2 : 5 * w / 2, frameHeight_ / 2 - h / 2, w, h);
            cv::Mat resized;
            cv::resize(camera, resized, r.size(), 0, 0, cv::INTER_LINEAR);
            place(resized, frame, r.tl());
            cv::rectangle(frame, r, cv::Scalar(0, 200, 0), 3);
            std::lock_guard<std::mutex> lock(choiceMutex_);
            previews_[i] = toQRect(r);
        }
    }
    const char* title = "CHOSE CAMERA";
    int baseline = 0;
    const cv::Size size = cv::getTextSize(title, cv::FONT_HERSHEY_COMPLEX, 2.0, 2, &baseline);
    cv::putText(frame, title, cv::Point(frameWidth_ / 2 - size.width / 2, 100),
                cv::FONT_HERSHEY_COMPLEX, 2.0, kWhite, 2, cv::LINE_AA);
}

void Video_thread::composeFrame(cv::Mat& frame, int mode, const cv::Mat& overlay) {
    if (!painter_ || frameWidth_ <= 0 || frameHeight_ <= 0)
        return;
    if (canvas_.empty())
        canvas_ = cv::Mat(static_cast<int>(1.3 * frameHeight_), frameWidth_, CV_8UC3);
    // Everything on the canvas is drawn anew on each pass, so old texts and buttons must be wiped
    // first.
    canvas_.setTo(kGrey);

    if (mode == kCameraChoiceScreen) {
        drawCameraChoice(frame);
    } else {
        if (frame.size() != cv::Size(frameWidth_, frameHeight_) || frame.type() != CV_8UC3)
            return;  // the capture brings shown frames to this size
        drawInformationLine();
        if (!overlay.empty() && overlay.size() == frame.size() && overlay.type() == CV_8UC3) {
            cv::Mat grey;
            cv::cvtColor(overlay, grey, cv::COLOR_BGR2GRAY);
            // Black overlay pixels count as transparent, as do those so dark that their grey value
            // rounds to 0. The overlay is written into the caller's frame and stays there.
            overlay.copyTo(frame, grey > 0);
        }
        choiceShown_ = false;
        // The running mode has two faces: the painter's start screen until the clock passes zero,
        // then the bare frame with the run buttons.
        if (mode != kRunningScreen || shownTime_ <= 0.0f) {
            drawPainterScreen(frame, mode);
        } else {
            if (backgroundRepaints_ < 2) {
                paintBackground();
                ++backgroundRepaints_;
            }
            drawRunButtons();
        }
    }
    // For a frame 720 high the canvas has 936 rows and the frame covers rows 72 to 791. It goes on
    // last, so whatever was drawn in that band is hidden; the information line and run buttons
    // show only outside it.
    place(frame, canvas_, cv::Point(0, static_cast<int>(0.1 * frameHeight_)));
    blitCanvas();
    // Set after the canvas has been presented; a call that returned early leaves the former mode.
    shownScreen_ = mode;
}

cv::Mat Video_thread::recordedFrame(const cv::Mat& frame) {
    // A frame of 480 rows becomes 560: 40 grey rows with the text above it and 40 below. A video
    // writer opened for these frames must count the extra rows.
    cv::Mat out(frame.rows + kExtraRecordedRows, frame.cols, CV_8UC3, kGrey);
    char line[300];
    const QByteArray message =
        langTexts_ ? messageText(*langTexts_, messageCode_) : QByteArrayLiteral("OK");
    std::snprintf(line, sizeof line, "FPS = %d(%d);  Time = %.1f;  MES = %s",
                  captureFps.framesLastSecond(), recognitionFps.framesLastSecond(), shownSeconds(),
                  message.constData());
    cv::putText(out, line, cv::Point(10, 30), cv::FONT_HERSHEY_COMPLEX, 0.4, kWhite, 1);
    place(frame, out, cv::Point(0, kExtraRecordedRows / 2));
    return out;
}

void Video_thread::recordDebugFrame(const cv::Mat& frame, Write_video_thread& writer) {
    if (frame.empty() || frame.type() != CV_8UC3)
        return;
    // recordedFrame builds a new image, so the queued picture does not share pixels with the frame
    // the loop goes on using.
    writer.enqueueFrame(recordedFrame(frame));
}

void Video_thread::showTimeOut() {
    bannerTimer_.start();
    // Set even when the screen has no size and no banner is made, which is why blitCanvas also
    // checks that banner_ is not empty.
    timeOutShown_ = true;
    if (Opt.SCREEN_WIDTH <= 0 || Opt.SCREEN_HEIGHT <= 0)
        return;
    cv::Mat screen(Opt.SCREEN_HEIGHT, Opt.SCREEN_WIDTH, CV_8UC3, kGrey);
    {
        QImage view = InterfacePainter::frameView(screen);
        QPainter painter(&view);
        QFont font = painter.font();
        font.setPixelSize(70);
        painter.setFont(font);
        painter.setPen(QPen(InterfacePainter::seen(255, 105, 110), 25, Qt::SolidLine));
        const QString text = QStringLiteral("TIME IS OUT");
        const int width = QFontMetrics(font).horizontalAdvance(text);
        painter.drawText(QRect(Opt.SCREEN_WIDTH / 2 - width / 2, 100, width, 500),
                         Qt::AlignTop | Qt::AlignLeft, text);
    }
    present(screen, 0, 0);
    // Shares the pixels of screen without a copy; painting has ended by now.
    banner_ = screen;
    // The banner does not change while it is up: find its text once.
    cv::inRange(banner_, kGrey, kGrey, bannerText_);
    // The range test marked the pixels that are exactly grey. Inverted, the mask holds the letters
    // with their blended edges.
    cv::bitwise_not(bannerText_, bannerText_);
}

void Video_thread::TimerOutOfTimeOFF() {
    timeOutShown_ = false;
    banner_.release();
    bannerText_.release();
    // Wipes the banner's text from the screen around the canvas, which the following frames do not
    // cover.
    paintBackground();
}
