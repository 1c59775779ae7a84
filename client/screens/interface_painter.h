#pragma once

#include "client/core/key_value_file.h"
#include "client/core/result_summary.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QRect>
#include <QString>

#include <opencv2/core.hpp>

class QImage;
class QPainter;
class QTextCodec;

// Draws what the client shows over the camera picture: the start hint, the
// run buttons, the error, pause and practice screens and the result screen,
// and computes the button rectangles that the main window hit-tests.
//
// Frames hold blue-green-red bytes; the painter draws on them through an
// image view that treats the bytes as red-green-blue (`frameView`). Colours
// are named as the trainee sees them and swapped for that view (`seen`), so a
// QPainter handed to a screen operation must be open on such a view.
class InterfacePainter {
public:
    // The texts are referenced and must outlive the painter; the service's
    // answers and the name are copied.
    InterfacePainter(const KeyValueFile& texts, const QJsonObject& target, const QJsonArray& stat,
                     const QJsonObject& endInfo, int taskType, const QByteArray& userName);
    ~InterfacePainter();
    InterfacePainter(const InterfacePainter&) = delete;
    InterfacePainter& operator=(const InterfacePainter&) = delete;

    // The red-green-blue view over the blue-green-red bytes of `frame`
    // (8-bit, three channels), sharing its pixels.
    static QImage frameView(cv::Mat& frame);
    // The colour to paint through `frameView` so that (r, g, b) is seen.
    static QColor seen(int r, int g, int b) { return QColor(b, g, r); }

    // Stores the frame size, chooses the font set and computes every
    // rectangle. Call before any other operation; again after a size change.
    void setScreenSize(int width, int height);
    int frameWidth() const { return width_; }
    int frameHeight() const { return height_; }
    // W >= 1400 or H > 780 takes the large fonts.
    bool largeFonts() const { return large_; }
    // Fonts 0 to 8 of the chosen set.
    const QFont& font(int index) const { return fonts_[index]; }

    // The run buttons (pause, finish, cancel) lie in the capture thread's
    // canvas, just under the frame; every other rectangle is in frame
    // coordinates.
    QRect cancelRect() const { return cancel_; }
    QRect pauseRect() const { return pause_; }
    QRect finishRect() const { return finish_; }
    QRect continueRect() const { return continue_; }
    QRect resumeRect() const { return resume_; }
    QRect stopAndSaveRect() const { return stopAndSave_; }
    QRect exitRect() const { return exit_; }
    QRect onceMoreRect() const { return onceMore_; }
    QRect resultView() const { return resultView_; }
    // Where the pause, error and practice screens write the caption of a
    // button they draw on the frame: in the frame's bottom band, below the
    // box (cancel's box lies beyond the frame, so its caption is all that
    // shows). Frame coordinates; the trainee clicks what he sees.
    QRect cancelCaptionRect() const { return captionRect(cancel_, "INTERFACE_CANCEL"); }
    QRect stopAndSaveCaptionRect() const { return captionRect(stopAndSave_, "STOP_AND_SAVE"); }
    QRect resumeCaptionRect() const { return captionRect(resume_, "INTERFACE_RESUME"); }
    // camera 0 or 1: where the camera-choice screen puts its previews.
    QRect cameraRect(int camera) const;

    // The run-button bitmaps (blue-green-red, the size of their rectangle),
    // drawn hovered or not; the caller owns them.
    cv::Mat makeCancelButton(bool hover) const;
    cv::Mat makePauseButton(bool hover) const;
    cv::Mat makeFinishButton(bool hover) const;

    // Screen operations, on the capture thread, one per displayed frame.
    // `seconds` is the shown time in whole seconds, below 0 until the
    // exercise is recognised.
    void drawStartScreen(QPainter& painter, int seconds);
    void drawStopScreen(QPainter& painter);
    void drawMessageScreen(QPainter& painter, int eventCode);
    void drawResumeScreen(QPainter& painter);
    // `now` gives the date and clock lines.
    void drawResultScreen(QPainter& painter, const ResultSummary& summary,
                          const QDateTime& now = QDateTime::currentDateTime());

    // Counts screen operations, back to 0 at 100000; it paces the blink.
    int frameCounter() const { return frameCounter_; }

    // The language key of the error screen's message, or null for a code
    // without one (the screen then shows the ERROR text again).
    static const char* messageKey(int eventCode);
    // A caption of the overlay screens and run buttons (UTF-8).
    QString caption(const char* key) const;
    // A text of the result screen: the key with the language ending,
    // decoded as Windows-1251.
    QString resultText(const char* key) const;
    // "_RUS" when the end information's "lang" is "rus", else empty.
    const QByteArray& languageEnding() const { return ending_; }

    int targetPoints() const { return targetPoints_; }
    int targetTime() const { return targetTime_; }
    int targetAmbidex() const { return targetAmbidex_; }
    float targetAmbidexValue() const { return targetAmbidexValue_; }
    int timeLimit() const { return timeLimit_; }
    const QJsonObject& lastAttempt() const { return lastAttempt_; }

private:
    void advanceFrameCounter();
    // The box and shadow of a button drawn on the frame, and its caption.
    void drawButton(QPainter& painter, const QRect& rect, const char* key) const;
    QRect captionRect(const QRect& box, const char* key) const;
    cv::Mat makeRunButton(const QRect& rect, const char* key, const QColor& colour,
                          bool hover) const;

    void drawResultPanel(QPainter& painter, const QDateTime& now) const;
    void drawResultButtons(QPainter& painter) const;
    void drawTableFrame(QPainter& painter) const;
    void drawPegTransferStats(QPainter& painter, const ResultSummary& summary) const;
    void drawCuttingStats(QPainter& painter, const ResultSummary& summary) const;
    void drawLoopStats(QPainter& painter, const ResultSummary& summary) const;
    void drawSutureStats(QPainter& painter, const ResultSummary& summary) const;
    void drawHistoryCurves(QPainter& painter, const ResultSummary& summary) const;

    // Shared rows of the statistics tables.
    enum class LastColours { Grey, ByTarget };
    void drawResultRows(QPainter& painter, const ResultSummary& summary, LastColours colours,
                        bool dashForZero) const;
    void drawRowCaptions(QPainter& painter, int row) const;
    void drawHandRows(QPainter& painter, const ResultSummary& summary, bool dashForZero) const;
    void drawHandLabel(QPainter& painter, int row, const char* label, const char* unit) const;
    void drawThirdRowTitle(QPainter& painter, const char* key) const;
    void drawTimeAndPointsTitles(QPainter& painter) const;
    double lastNumber(const char* key) const;

    const KeyValueFile& texts_;
    int taskType_;
    QByteArray userName_;
    int frameCounter_ = 0;
    QTextCodec* codec_;
    QJsonArray history_;
    QJsonObject lastAttempt_;
    QJsonObject endInfo_;
    QByteArray ending_;

    int targetPoints_;
    int targetTime_;
    int targetAmbidex_;
    float targetAmbidexValue_;
    int timeLimit_;

    int width_ = 0;
    int height_ = 0;
    bool large_ = false;
    int margin_ = 20;
    QFont fonts_[9];
    QRect cancel_, pause_, resume_, continue_, finish_, stopAndSave_, exit_, onceMore_;
    QRect resultView_;
};
