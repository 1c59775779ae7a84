#include "client/screens/interface_painter.h"

#include "client/core/web_service_client.h"
#include "client/screens/screen_text.h"

#include <QImage>
#include <QPainter>
#include <QTextCodec>

namespace {

// Every caption takes its text into a 256-character buffer.
constexpr int kTextRoom = 256;
// A multiple of the 20-frame blink cycle in drawStartScreen(), so the blink passes the wrap
// without a jump. Keep it one when changing either number.
constexpr int kFrameCounterWrap = 100000;

const QColor kButtonGrey = InterfacePainter::seen(64, 64, 64);

struct FontChoice {
    const char* family;
    int weight;  // 0 keeps the family's default
    int largePoints;
    int smallPoints;
};

const FontChoice kFonts[9] = {
    {"Arial", 0, 25, 20},              // PRESS_STOP_AND_SAVE hint
    {"Arial", QFont::Bold, 18, 14},    // drawn buttons, button rectangles
    {"Arial", QFont::Normal, 26, 20},  // run-button bitmaps
    {"Tahoma", QFont::Bold, 18, 14},   // start hints
    {"Arial", 0, 15, 11},              // result-screen header
    {"Arial", 0, 60, 53},              // points, time, third result value
    {"Arial", 0, 43, 40},              // hand values of this run
    {"Arial", 0, 30, 27},              // error screen; earlier and target values
    {"Arial", 0, 26, 23},              // result-screen labels and captions
};

// Sizes are points of a 96-dpi screen. They are set in pixels so that
// rectangles measured here match the text drawn on any frame.
QFont makeFont(const FontChoice& choice, bool large) {
    QFont font(QString::fromLatin1(choice.family));
    // One point is 96/72 pixels: 18 points give 24 pixels, and 14 points give 18.67, rounded to
    // 19.
    font.setPixelSize(qRound((large ? choice.largePoints : choice.smallPoints) * 96.0 / 72.0));
    if (choice.weight)
        font.setWeight(choice.weight);
    return font;
}

}  // namespace

InterfacePainter::InterfacePainter(const KeyValueFile& texts, const QJsonObject& target,
                                   const QJsonArray& stat, const QJsonObject& endInfo, int taskType,
                                   const QByteArray& userName)
    : texts_(texts),
      taskType_(taskType),
      userName_(userName.left(kTextRoom - 1)),
      codec_(QTextCodec::codecForName("Windows-1251")),
      history_(stat),
      endInfo_(endInfo),
      targetPoints_(jsonInt(target, QStringLiteral("Number_of_points"))),
      targetTime_(jsonInt(target, QStringLiteral("Timetarget"))),
      targetAmbidex_(jsonInt(target, QStringLiteral("ambidex"))),
      targetAmbidexValue_(jsonText(target, QStringLiteral("ambidex")).toFloat()),
      timeLimit_(jsonInt(target, QStringLiteral("Timelimit"))) {
    // The last entry of the history is taken as the previous attempt. With an empty history
    // lastAttempt_ stays an empty object.
    if (!history_.isEmpty())
        lastAttempt_ = history_.last().toObject();
    if (jsonText(endInfo_, QStringLiteral("lang")) == QLatin1String("rus"))
        ending_ = "_RUS";
    // The small set serves until setScreenSize() knows the frame size.
    for (int i = 0; i < 9; ++i)
        fonts_[i] = makeFont(kFonts[i], false);
}

InterfacePainter::~InterfacePainter() = default;

QImage InterfacePainter::frameView(cv::Mat& frame) {
    CV_Assert(frame.type() == CV_8UC3);
    // The row stride is passed on because rows of a matrix may be padded or belong to a larger
    // picture. The view does not own the pixels, so the frame must outlive it and must not be
    // reallocated meanwhile.
    return QImage(frame.data, frame.cols, frame.rows, int(frame.step), QImage::Format_RGB888);
}

QString InterfacePainter::caption(const char* key) const {
    return QString::fromUtf8(texts_.text(key, kTextRoom));
}

QString InterfacePainter::resultText(const char* key) const {
    // The ending is joined to the key before the lookup: EXIT becomes EXIT_RUS for Russian and
    // stays EXIT otherwise. If Qt has no Windows-1251 codec, the bytes are read as Latin-1.
    const QByteArray text = texts_.text(QByteArray(key) + ending_, kTextRoom);
    return codec_ ? codec_->toUnicode(text) : QString::fromLatin1(text);
}

void InterfacePainter::setScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
    large_ = width >= 1400 || height > 780;
    margin_ = 20;
    // The fonts must be replaced before anything below is measured, or the boxes would fit the
    // previous size's captions.
    for (int i = 0; i < 9; ++i)
        fonts_[i] = makeFont(kFonts[i], large_);

    const QFont& f1 = fonts_[1];
    const int fh = fontHeight(f1);
    auto tw = [&](const char* key) { return textWidth(f1, caption(key)); };
    const int W = width, H = height;
    const int runY = int(1.12 * H);
    const int runHeight = int(fh + 30.0);

    // The 80 pixels are padding, 40 on each side: a caption 100 pixels wide gets a box of 180.
    // drawButton() relies on this when it starts its caption at x + 40.
    int w = tw("INTERFACE_CANCEL") + 80;
    cancel_ = QRect(W - w, runY, w, runHeight);
    w = tw("INTERFACE_FINISH") + 80;
    finish_ = QRect(W / 2 - w / 2, runY, w, runHeight);
    w = tw("INTERFACE_PAUSE") + 80;
    pause_ = QRect(0, runY, w, runHeight);
    w = tw("INTERFACE_CONTINUE") + 80;
    // The box ends 50 pixels left of the finish button, whatever its caption's width: x works out
    // as finish_.x() - w - 50. So finish_ must be computed first.
    continue_ = QRect(finish_.x() - (w - 80) - 130, H - fh - 40, w, fh + 40);
    w = tw("INTERFACE_RESUME") + 80;
    resume_ = QRect(50, H - fh - 90, w, fh + 40);
    w = tw("STOP_AND_SAVE") + 80;
    // In the same way this box ends 100 pixels left of the cancel button's column, so it needs
    // cancel_ to be set already.
    stopAndSave_ = QRect(W - cancel_.width() - (w - 80) - 180, H - fh - 90, w, fh + 40);

    // The view takes 85% of the width in a 16:9 shape, with a tenth of the spare height above it.
    // A 1280 by 720 frame gives 1088 by 612 at (96, 10).
    const int rw = int(0.85 * W);
    const int rh = int(0.5625 * rw);
    const int rx = (W - rw) / 2;
    const int ry = int((H - rh) * 0.1);
    resultView_ = QRect(rx, ry, rw, rh);

    // Measured with the plain keys; the result screen draws them with the
    // language ending.
    const int buttonY = (H - ry - rh - fh - 40) / 2 + ry + rh;
    w = tw("EXIT") + 80;
    // The exit button lines up with the view's right edge and the other one with its left. buttonY
    // centres them in the strip under the view: in the 720-pixel frame above, text 30 pixels high
    // gives 28 / 2 + 622 = 636.
    exit_ = QRect(rx + rw - w, buttonY, w, fh + 40);
    w = tw("ONCE_MORE") + 80;
    onceMore_ = QRect(rx, buttonY, w, fh + 40);
}

// Two 4:3 previews, centred vertically, each a quarter of the width. At 1280 by 720 they are 320
// by 240 and start at x 160 and 800. Any number other than 0 gives the right-hand one.
QRect InterfacePainter::cameraRect(int camera) const {
    const int w = int(0.25 * width_);
    const int h = w * 3 / 4;
    const int x = camera == 0 ? w / 2 : w * 5 / 2;
    return QRect(x, height_ / 2 - h / 2, w, h);
}

cv::Mat InterfacePainter::makeRunButton(const QRect& rect, const char* key, const QColor& colour,
                                        bool hover) const {
    // At least one pixel each way: the rectangles are empty until setScreenSize() has run, and an
    // empty matrix has no pixels to paint on.
    cv::Mat image(std::max(rect.height(), 1), std::max(rect.width(), 1), CV_8UC3);
    QImage view = frameView(image);
    // Hovering swaps the two colours, so the button turns from a coloured outline on grey to a
    // filled box with grey text.
    const QColor fill = hover ? colour : kButtonGrey;
    const QColor ink = hover ? kButtonGrey : colour;
    view.fill(fill);
    QPainter painter(&view);
    // The whole 10-pixel frame lies inside the bitmap.
    painter.setPen(QPen(ink, 10, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so insetting the path by 5 makes the 10-pixel stroke run from
    // the bitmap's edge inwards.
    painter.drawRect(QRectF(5, 5, image.cols - 10, image.rows - 10));
    const QFont& f2 = fonts_[2];
    const QString text = caption(key);
    // The rectangle was measured with font 1 but this text uses font 2, so it is centred by its
    // own width instead of starting at the 40-pixel padding.
    drawTextTop(painter, f2, ink, image.cols / 2 - textWidth(f2, text) / 2,
                image.rows / 2 - fontHeight(f2) / 2, text);
    return image;
}

cv::Mat InterfacePainter::makeCancelButton(bool hover) const {
    return makeRunButton(cancel_, "INTERFACE_CANCEL", seen(246, 162, 39), hover);
}

cv::Mat InterfacePainter::makePauseButton(bool hover) const {
    return makeRunButton(pause_, "INTERFACE_PAUSE", seen(255, 244, 138), hover);
}

cv::Mat InterfacePainter::makeFinishButton(bool hover) const {
    return makeRunButton(finish_, "INTERFACE_FINISH", seen(144, 190, 113), hover);
}

void InterfacePainter::advanceFrameCounter() {
    if (++frameCounter_ >= kFrameCounterWrap)
        frameCounter_ = 0;
}

void InterfacePainter::drawButton(QPainter& painter, const QRect& rect, const char* key) const {
    painter.setPen(Qt::NoPen);
    painter.setBrush(seen(50, 63, 67));
    painter.drawRect(rect.translated(1, 1));
    painter.setBrush(seen(100, 127, 134));
    painter.drawRect(rect);
    const QRect at = captionRect(rect, key);
    drawTextTop(painter, fonts_[1], seen(255, 255, 255), at.x(), at.y(), caption(key));
}

QRect InterfacePainter::captionRect(const QRect& box, const char* key) const {
    // The caption keeps to the frame's bottom band, whatever the box's y.
    const QFont& f1 = fonts_[1];
    const int fh = fontHeight(f1);
    return QRect(box.x() + 40, height_ - fh - 20, textWidth(f1, caption(key)), fh);
}

void InterfacePainter::drawStartScreen(QPainter& painter, int seconds) {
    advanceFrameCounter();
    // From the first full second nothing is drawn, but the frame has already been counted. Below 0
    // the red hint blinks; at 0 the second text stands without blinking.
    if (seconds >= 1)
        return;
    QString text;
    QColor colour;
    if (seconds < 0) {
        // Blinks: 12 frames on, 8 off.
        if (frameCounter_ % 20 < 8)
            return;
        text = caption("INTERFACE_START_TASK");
        colour = seen(255, 0, 0);
    } else {
        text = caption("INTERFACE_REALSTART");
        colour = seen(0, 255, 166);
    }
    const QFont& f3 = fonts_[3];
    drawTextTop(painter, f3, colour, width_ / 2 - textWidth(f3, text) / 2,
                height_ - fontHeight(f3) - 70, text);
}

void InterfacePainter::drawStopScreen(QPainter& painter) {
    advanceFrameCounter();
    drawButton(painter, cancel_, "INTERFACE_CANCEL");
    drawButton(painter, stopAndSave_, "STOP_AND_SAVE");
    const QFont& f0 = fonts_[0];
    const QString text = caption("PRESS_STOP_AND_SAVE");
    const int fh = fontHeight(f0);
    // Its last 50 pixels fall beyond the frame's right edge, as the trainees know it.
    drawTextTop(painter, f0, seen(255, 255, 255), width_ - textWidth(f0, text) + 50,
                height_ - (fh + 50) / 2, text);
}

// Several codes share one message, and the result is either a string literal or null. Callers have
// to handle null before looking up a caption, as drawMessageScreen() does.
const char* InterfacePainter::messageKey(int eventCode) {
    switch (eventCode) {
    case 53:
    case 1003:
    case 2003:
    case 3003:
    case 4003:
    case 5003: return "MESSAGE_ERRORTIMELIMIT";
    case 1004:
    case 2004:
    case 3004:
    case 4010:
    case 5010: return "MESSAGE_LOSEINSTR";
    case 1005: return "MESSAGE_2OBJECT";
    case 1006: return "MESSAGE_TAKFAIL";
    case 1007: return "MESSAGE_NOCHANGEINSTR";
    case 1008: return "MESSAGE_WRONGINSTRGET";
    case 1009: return "MESSAGE_WRONGINSTRUP";
    case 1010: return "MMESSAGE_LOSTPEG";
    default: return nullptr;
    }
}

void InterfacePainter::drawMessageScreen(QPainter& painter, int eventCode) {
    advanceFrameCounter();
    drawButton(painter, cancel_, "INTERFACE_CANCEL");
    const QFont& f7 = fonts_[7];
    const QColor red = seen(255, 0, 0);
    // Each line is centred by its own width. One wider than the frame gets a negative x and runs
    // over both edges alike.
    auto centred = [&](const QString& text, int top) {
        drawTextTop(painter, f7, red, width_ / 2 - textWidth(f7, text) / 2, top, text);
    };
    const char* key = messageKey(eventCode);
    centred(caption("ERROR"), int(0.1 * height_));
    centred(caption(key ? key : "ERROR"), height_ / 2);
    centred(caption("TASKABORT"), height_ - fontHeight(f7) - 70);
}

void InterfacePainter::drawResumeScreen(QPainter& painter) {
    advanceFrameCounter();
    drawButton(painter, resume_, "INTERFACE_RESUME");
}
