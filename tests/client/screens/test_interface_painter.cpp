// The overlay painter: fonts by frame size, button rectangles and bitmaps,
// and the start, practice, error and pause screens.
#include "client/screens/interface_painter.h"

#include "recording_paint_device.h"
#include "screens_fixture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

#include <opencv2/imgcodecs.hpp>

namespace {

const QJsonObject kTarget =
    json(R"({"Timelimit":"300","Timetarget":"120","Number_of_points":"80","ambidex":"50"})");

class Painter : public ::testing::Test {
protected:
    KeyValueFile texts{shippedTexts()};
    InterfacePainter painter{texts, kTarget, QJsonArray(), QJsonObject(), 1, "Anna"};

    void SetUp() override {
        ASSERT_TRUE(texts.loaded());
        painter.setScreenSize(1280, 720);
    }
    QString text(const char* key) const { return QString::fromUtf8(texts.text(key)); }
    int fh(int font) const { return QFontMetrics(painter.font(font)).height(); }
    int tw(int font, const QString& s) const {
        return QFontMetrics(painter.font(font)).horizontalAdvance(s);
    }
    // Draws one screen on a recording device of the frame's size.
    template <typename Draw>
    std::unique_ptr<RecordingPaintDevice> record(Draw draw) {
        auto device =
            std::make_unique<RecordingPaintDevice>(painter.frameWidth(), painter.frameHeight());
        QPainter p(device.get());
        draw(p);
        p.end();
        return device;
    }
};

struct FontCase {
    int width;
    int height;
    bool large;
};

class FontSet : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontSet, SwitchesAtTheFrameSizeThresholds) {
    KeyValueFile texts(shippedTexts());
    InterfacePainter painter(texts, kTarget, QJsonArray(), QJsonObject(), 1, "");
    const FontCase c = GetParam();
    painter.setScreenSize(c.width, c.height);
    EXPECT_EQ(painter.largeFonts(), c.large);
    // Point sizes of a 96-dpi screen: 60 pt and 53 pt for font 5, 14 pt and
    // 18 pt for the bold font 1.
    EXPECT_EQ(painter.font(5).pixelSize(), c.large ? 80 : 71);
    EXPECT_EQ(painter.font(1).pixelSize(), c.large ? 24 : 19);
    EXPECT_TRUE(painter.font(1).bold());
    EXPECT_TRUE(painter.font(3).bold());
    EXPECT_FALSE(painter.font(2).bold());
    // The rectangles follow the font set.
    EXPECT_EQ(painter.cancelRect().height(), QFontMetrics(painter.font(1)).height() + 30);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FontSet,
                         ::testing::Values(FontCase{1400, 700, true}, FontCase{1399, 780, false},
                                           FontCase{1280, 781, true}, FontCase{1280, 720, false},
                                           FontCase{1920, 1080, true}));

TEST_F(Painter, RectanglesFollowTheirCaptions) {
    const int W = 1280, H = 720, f = fh(1);
    const int cancelW = tw(1, text("INTERFACE_CANCEL")) + 80;
    EXPECT_EQ(painter.cancelRect(), QRect(W - cancelW, 806, cancelW, f + 30));
    const int finishW = tw(1, text("INTERFACE_FINISH")) + 80;
    EXPECT_EQ(painter.finishRect(), QRect(W / 2 - finishW / 2, 806, finishW, f + 30));
    EXPECT_EQ(painter.pauseRect(), QRect(0, 806, tw(1, text("INTERFACE_PAUSE")) + 80, f + 30));
    const int continueTw = tw(1, text("INTERFACE_CONTINUE"));
    EXPECT_EQ(painter.continueRect(), QRect(painter.finishRect().x() - continueTw - 130, H - f - 40,
                                            continueTw + 80, f + 40));
    EXPECT_EQ(painter.resumeRect(),
              QRect(50, H - f - 90, tw(1, text("INTERFACE_RESUME")) + 80, f + 40));
    const int stopTw = tw(1, text("STOP_AND_SAVE"));
    EXPECT_EQ(painter.stopAndSaveRect(),
              QRect(W - cancelW - stopTw - 180, H - f - 90, stopTw + 80, f + 40));

    // 0.85 W wide, 16:9, centred, a tenth of the spare height from the top.
    EXPECT_EQ(painter.resultView(), QRect(96, 10, 1088, 612));
    const int buttonY = (H - 10 - 612 - f - 40) / 2 + 10 + 612;
    const int exitW = tw(1, text("EXIT")) + 80;
    EXPECT_EQ(painter.exitRect(), QRect(96 + 1088 - exitW, buttonY, exitW, f + 40));
    EXPECT_EQ(painter.onceMoreRect(), QRect(96, buttonY, tw(1, text("ONCE_MORE")) + 80, f + 40));

    EXPECT_EQ(painter.cameraRect(0), QRect(160, 240, 320, 240));
    EXPECT_EQ(painter.cameraRect(1), QRect(800, 240, 320, 240));
}

TEST_F(Painter, TargetValuesAreReadAsStrings) {
    EXPECT_EQ(painter.targetPoints(), 80);
    EXPECT_EQ(painter.targetTime(), 120);
    EXPECT_EQ(painter.targetAmbidex(), 50);
    EXPECT_FLOAT_EQ(painter.targetAmbidexValue(), 50.0f);
    EXPECT_EQ(painter.timeLimit(), 300);
    EXPECT_TRUE(painter.lastAttempt().isEmpty());

    // Numbers sent as JSON numbers, a missing "ambidex" and a fraction.
    InterfacePainter other(texts,
                           json(R"({"Timelimit":300,"Timetarget":"x","Number_of_points":"4.5"})"),
                           jsonArray(R"([{"points":"1"},{"points":"2"}])"), QJsonObject(), 3, "");
    EXPECT_EQ(other.timeLimit(), 0);
    EXPECT_EQ(other.targetTime(), 0);
    EXPECT_EQ(other.targetPoints(), 0);
    EXPECT_EQ(other.targetAmbidex(), 0);
    EXPECT_FLOAT_EQ(other.targetAmbidexValue(), 0.0f);
    EXPECT_EQ(other.lastAttempt().value("points").toString(), "2");

    InterfacePainter loop(texts, json(R"({"ambidex":"4.5"})"), QJsonArray(), QJsonObject(), 3, "");
    EXPECT_EQ(loop.targetAmbidex(), 0);
    EXPECT_FLOAT_EQ(loop.targetAmbidexValue(), 4.5f);
}

struct ButtonCase {
    const char* name;
    cv::Mat (InterfacePainter::*make)(bool) const;
    QRect (InterfacePainter::*rect)() const;
    QColor colour;
};

class RunButton : public Painter, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(RunButton, SwapsColourAndGreyWhenHovered) {
    const ButtonCase c = GetParam();
    const QColor grey(64, 64, 64);
    for (bool hover : {false, true}) {
        SCOPED_TRACE(hover ? "hovered" : "normal");
        const cv::Mat image = (painter.*c.make)(hover);
        ASSERT_EQ(image.type(), CV_8UC3);
        const QRect rect = (painter.*c.rect)();
        EXPECT_EQ(image.cols, rect.width());
        EXPECT_EQ(image.rows, rect.height());
        const QColor fill = hover ? c.colour : grey;
        const QColor ink = hover ? grey : c.colour;
        // The 10-pixel frame runs along the border; the fill lies inside it.
        EXPECT_EQ(seenAt(image, 0, 0), ink);
        EXPECT_EQ(seenAt(image, 9, image.rows / 2), ink);
        EXPECT_EQ(seenAt(image, image.cols - 1, image.rows - 1), ink);
        EXPECT_EQ(seenAt(image, 14, 14), fill);
        // The caption is written in the frame's colour around the middle.
        int inked = 0;
        for (int x = 20; x < image.cols - 20; ++x)
            inked += seenAt(image, x, image.rows / 2) == ink;
        EXPECT_GT(inked, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, RunButton,
    ::testing::Values(ButtonCase{"cancel", &InterfacePainter::makeCancelButton,
                                 &InterfacePainter::cancelRect, QColor(246, 162, 39)},
                      ButtonCase{"pause", &InterfacePainter::makePauseButton,
                                 &InterfacePainter::pauseRect, QColor(255, 244, 138)},
                      ButtonCase{"finish", &InterfacePainter::makeFinishButton,
                                 &InterfacePainter::finishRect, QColor(144, 190, 113)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Painter, RedIsRedInTheSavedPicture) {
    // The frame is blue-green-red as the camera gives it; the saved file is
    // read back by a reader that knows nothing of that.
    cv::Mat frame(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0));
    QImage view = InterfacePainter::frameView(frame);
    QPainter p(&view);
    for (int i = 0; i < 8; ++i)
        painter.drawStartScreen(p, -1);  // frame 8 shows the blinking hint
    p.end();
    QTemporaryDir dir;
    const std::string file = dir.filePath("start.png").toStdString();
    ASSERT_TRUE(cv::imwrite(file, frame));
    const QImage saved(QString::fromStdString(file));
    ASSERT_FALSE(saved.isNull());
    int red = 0, other = 0;
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x) {
            const QColor c = saved.pixelColor(x, y);
            if (c == QColor(255, 0, 0))
                ++red;
            else if (c != QColor(0, 0, 0) && c.red() < c.blue())
                ++other;
        }
    EXPECT_GT(red, 50);
    EXPECT_EQ(other, 0);
}

struct StartCase {
    int seconds;
    const char* key;  // null: nothing is drawn
    int shownOf40;
};

class StartScreen : public Painter, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartScreen, ShowsTheHintOfTheShownTime) {
    const StartCase c = GetParam();
    int shown = 0;
    for (int frame = 1; frame <= 40; ++frame) {
        auto device = record([&](QPainter& p) { painter.drawStartScreen(p, c.seconds); });
        ASSERT_EQ(painter.frameCounter(), frame);
        if (device->texts().empty())
            continue;
        ++shown;
        ASSERT_EQ(device->texts().size(), 1u);
        const RecordingPaintDevice::Text& t = device->texts().front();
        ASSERT_NE(c.key, nullptr);
        EXPECT_EQ(t.text, text(c.key));
        const QFont& f3 = painter.font(3);
        EXPECT_EQ(t.font.family(), f3.family());
        EXPECT_EQ(t.baseline.x(), 640 - tw(3, t.text) / 2);
        EXPECT_EQ(t.baseline.y(), baseline(f3, 720 - fh(3) - 70));
        if (c.seconds < 0) {
            EXPECT_GE(frame % 20, 8) << frame;
            EXPECT_EQ(asSeen(t.colour), QColor(255, 0, 0));
        } else {
            EXPECT_EQ(asSeen(t.colour), QColor(0, 255, 166));
        }
    }
    EXPECT_EQ(shown, c.shownOf40);
}

INSTANTIATE_TEST_SUITE_P(Seconds, StartScreen,
                         ::testing::Values(StartCase{-1, "INTERFACE_START_TASK", 24},
                                           StartCase{0, "INTERFACE_REALSTART", 40},
                                           StartCase{3, nullptr, 0}));

TEST_F(Painter, FrameCounterWrapsAt100000) {
    RecordingPaintDevice device(1280, 720);
    QPainter p(&device);
    for (int i = 0; i < 99999; ++i)
        painter.drawStartScreen(p, 5);
    EXPECT_EQ(painter.frameCounter(), 99999);
    painter.drawResumeScreen(p);
    EXPECT_EQ(painter.frameCounter(), 0);
    painter.drawMessageScreen(p, 1004);
    EXPECT_EQ(painter.frameCounter(), 1);
}

struct MessageCase {
    int code;
    const char* key;
};

class ErrorScreen : public Painter, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(ErrorScreen, ShowsErrorMessageAndAbort) {
    const MessageCase c = GetParam();
    auto device = record([&](QPainter& p) { painter.drawMessageScreen(p, c.code); });
    const QFont& f7 = painter.font(7);
    auto expectCentred = [&](const RecordingPaintDevice::Text& t, const QString& s, int top) {
        EXPECT_EQ(t.text, s);
        EXPECT_EQ(t.baseline.x(), 640 - tw(7, s) / 2);
        EXPECT_EQ(t.baseline.y(), baseline(f7, top));
        EXPECT_EQ(asSeen(t.colour), QColor(255, 0, 0));
        EXPECT_EQ(t.font.pixelSize(), f7.pixelSize());
    };
    // The cancel button's caption first, then the three lines.
    ASSERT_EQ(device->texts().size(), 4u);
    EXPECT_EQ(device->texts()[0].text, text("INTERFACE_CANCEL"));
    expectCentred(device->texts()[1], text("ERROR"), 72);
    expectCentred(device->texts()[2], text(c.key), 360);
    expectCentred(device->texts()[3], text("TASKABORT"), 720 - fh(7) - 70);
}

INSTANTIATE_TEST_SUITE_P(Codes, ErrorScreen,
                         ::testing::Values(MessageCase{53, "MESSAGE_ERRORTIMELIMIT"},
                                           MessageCase{5003, "MESSAGE_ERRORTIMELIMIT"},
                                           MessageCase{3004, "MESSAGE_LOSEINSTR"},
                                           MessageCase{4010, "MESSAGE_LOSEINSTR"},
                                           MessageCase{1005, "MESSAGE_2OBJECT"},
                                           MessageCase{1006, "MESSAGE_TAKFAIL"},
                                           MessageCase{1007, "MESSAGE_NOCHANGEINSTR"},
                                           MessageCase{1008, "MESSAGE_WRONGINSTRGET"},
                                           MessageCase{1009, "MESSAGE_WRONGINSTRUP"},
                                           MessageCase{1010, "MMESSAGE_LOSTPEG"},
                                           // A code without a message shows ERROR twice.
                                           MessageCase{4007, "ERROR"}, MessageCase{0, "ERROR"}));

TEST_F(Painter, DrawnButtonsKeepTheirCaptionInTheBottomBand) {
    cv::Mat frame(720, 1280, CV_8UC3, cv::Scalar(255, 255, 255));
    QImage view = InterfacePainter::frameView(frame);
    QPainter p(&view);
    painter.drawStopScreen(p);
    p.end();
    const QRect stop = painter.stopAndSaveRect();
    EXPECT_EQ(seenAt(frame, stop.x() + 2, stop.y() + 2), QColor(100, 127, 134));
    // The shadow shows one pixel beyond the box's right and bottom edges.
    EXPECT_EQ(seenAt(frame, stop.right() + 1, stop.bottom() + 1), QColor(50, 63, 67));
    EXPECT_EQ(seenAt(frame, stop.x() - 1, stop.y() + 2), QColor(255, 255, 255));

    auto device = record([&](QPainter& rp) { painter.drawStopScreen(rp); });
    const int captionBaseline = baseline(painter.font(1), 720 - fh(1) - 20);
    const auto cancel = device->find(text("INTERFACE_CANCEL"));
    ASSERT_EQ(cancel.size(), 1u);
    EXPECT_EQ(cancel[0].baseline, QPointF(painter.cancelRect().x() + 40, captionBaseline));
    EXPECT_EQ(asSeen(cancel[0].colour), QColor(255, 255, 255));
    const auto save = device->find(text("STOP_AND_SAVE"));
    ASSERT_EQ(save.size(), 1u);
    EXPECT_EQ(save[0].baseline, QPointF(stop.x() + 40, captionBaseline));
    const QString hint = text("PRESS_STOP_AND_SAVE");
    const auto press = device->find(hint);
    ASSERT_EQ(press.size(), 1u);
    EXPECT_EQ(press[0].baseline.x(), 1280 - tw(0, hint) + 50);
    EXPECT_EQ(press[0].baseline.y(), baseline(painter.font(0), 720 - (fh(0) + 50) / 2));
}

TEST_F(Painter, PauseScreenShowsResume) {
    cv::Mat frame(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0));
    QImage view = InterfacePainter::frameView(frame);
    QPainter p(&view);
    painter.drawResumeScreen(p);
    p.end();
    const QRect resume = painter.resumeRect();
    EXPECT_EQ(seenAt(frame, resume.x() + 3, resume.y() + 3), QColor(100, 127, 134));
    EXPECT_EQ(seenAt(frame, resume.x() - 3, resume.y() + 3), QColor(0, 0, 0));

    auto device = record([&](QPainter& rp) { painter.drawResumeScreen(rp); });
    ASSERT_EQ(device->texts().size(), 1u);
    EXPECT_EQ(device->texts()[0].text, text("INTERFACE_RESUME"));
}

TEST(PainterTexts, CaptionsAreUtf8AndMissingKeysEmpty) {
    // "ПАУЗА" in UTF-8, and a caption cut at 255 bytes.
    TextsFile file(
        "INTERFACE_RESUME=\xD0\x9F\xD0\x90\xD0\xA3\xD0\x97\xD0\x90\n"
        "INTERFACE_START_TASK=" +
        QByteArray(300, 'x') + "\n");
    InterfacePainter painter(file.texts(), QJsonObject(), QJsonArray(), QJsonObject(), 1, "");
    painter.setScreenSize(1280, 720);
    EXPECT_EQ(painter.caption("INTERFACE_RESUME"), QString::fromUtf8("ПАУЗА"));
    EXPECT_EQ(painter.caption("INTERFACE_START_TASK").size(), 255);
    EXPECT_TRUE(painter.caption("INTERFACE_CANCEL").isEmpty());
    // A missing caption still gives a button of its margins.
    EXPECT_EQ(painter.cancelRect().width(), 80);
    EXPECT_FALSE(painter.makeCancelButton(false).empty());

    RecordingPaintDevice device(1280, 720);
    QPainter p(&device);
    painter.drawResumeScreen(p);
    p.end();
    ASSERT_FALSE(device.texts().empty());
    EXPECT_EQ(device.texts()[0].text, QString::fromUtf8("ПАУЗА"));
}

}  // namespace
