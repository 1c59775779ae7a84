// Every screen rendered on a synthetic exercise frame at both font sets.
// With ORVEL_SCREENS_GALLERY naming a folder the pictures are kept there to
// be looked at.
#include "client/screens/interface_painter.h"

#include "recording_paint_device.h"
#include "screens_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Target values are JSON strings even where they hold numbers, so the painter has to read them as
// text.
const char* const kTarget =
    R"({"Timelimit":"300","Timetarget":"100","Number_of_points":"80","ambidex":"65"})";
const char* const kEndInfo =
    R"({"lang":"eng","course":"Basic laparoscopic skills","categories":"Box trainer",)"
    R"("task":"Peg transfer","attempt":"3"})";
// Only the third row carries paths, speeds and hand shares, so a screen that reads the history
// also meets rows without those fields. The last row has the attempt number given in kEndInfo.
const char* const kHistory = R"([
  {"stat_id":"1","attempt":"1","time":"150","points":"40","b_precision":"50"},
  {"stat_id":"2","attempt":"2","time":"120","points":"65","b_precision":"60"},
  {"stat_id":"3","attempt":"3","time":"110","points":"70","b_precision":"62",
   "path_l":"900","path_r":"800","ambidex_l":"55","ambidex_r":"45",
   "max_speed_left":"31","max_speed_right":"29","speed_left":"10","speed_right":"9"}])";

// A box-trainer field: dark surround, a light board with a few pegs.
cv::Mat exerciseFrame(int width, int height) {
    // The matrix takes rows before columns, hence height first, and the colours are in blue,
    // green, red order, which imwrite expects.
    cv::Mat frame(height, width, CV_8UC3, cv::Scalar(40, 45, 50));
    cv::rectangle(frame, cv::Rect(width / 6, height / 5, width * 2 / 3, height * 3 / 5),
                  cv::Scalar(170, 190, 200), cv::FILLED);
    // The pegs stay on the board: at width 1280 their centres run from 320 to 960, while the board
    // spans 213 to 1066.
    for (int i = 0; i < 6; ++i)
        cv::circle(frame, cv::Point(width / 4 + i * width / 10, height / 2), height / 40,
                   cv::Scalar(60, 60, 200), cv::FILLED);
    return frame;
}

ResultSummary gallerySummary() {
    ResultSummary s = sampleSummary();
    s.precisionPercent = 70;
    return s;
}

// One screen at one frame size. The name becomes both the test name and the picture's file name,
// so it must be unique and use only letters, digits and underscores.
struct GalleryCase {
    std::string name;
    int taskType;
    int width;
    int height;
    // Runs twice per test on the same InterfacePainter, first on the picture and then on the
    // recorder.
    std::function<void(InterfacePainter&, QPainter&)> draw;
};

class Gallery : public ::testing::TestWithParam<GalleryCase> {};

TEST_P(Gallery, TextsStayOnTheFrame) {
    const GalleryCase c = GetParam();
    KeyValueFile texts(shippedTexts());
    InterfacePainter painter(texts, json(kTarget), jsonArray(kHistory), json(kEndInfo), c.taskType,
                             "Anna Petrova");
    painter.setScreenSize(c.width, c.height);

    cv::Mat frame = exerciseFrame(c.width, c.height);
    // The drawing goes through the view but the frame is what gets saved, so the two must share
    // pixels and the frame must outlive the view.
    QImage view = InterfacePainter::frameView(frame);
    QPainter p(&view);
    c.draw(painter, p);
    p.end();
    if (const char* folder = std::getenv("ORVEL_SCREENS_GALLERY"))
        cv::imwrite(QDir(folder).filePath(QString::fromStdString(c.name + ".png")).toStdString(),
                    frame);

    // Every text but the stop-and-save hint, which is meant to run over the
    // right edge, lies wholly on the frame.
    RecordingPaintDevice device(c.width, c.height);
    // The second pass draws the same screen at the same size on a device that keeps each text with
    // its font and baseline, which pixels alone could not give.
    QPainter rp(&device);
    c.draw(painter, rp);
    rp.end();
    const QString hint = QString::fromUtf8(texts.text("PRESS_STOP_AND_SAVE"));
    // Without this an empty recording would pass, because the loop below would check nothing.
    ASSERT_FALSE(device.texts().empty());
    for (const auto& t : device.texts()) {
        if (t.text == hint)
            continue;
        const QFontMetrics fm(t.font);
        // Text is placed by its baseline, so the top is the baseline minus the ascent: baseline
        // 100, ascent 20 and height 25 give a box from 80 to 105.
        const QRectF box(t.baseline.x(), t.baseline.y() - fm.ascent(), fm.horizontalAdvance(t.text),
                         fm.height());
        EXPECT_TRUE(QRectF(0, 0, c.width, c.height).contains(box))
            << t.text.toStdString() << " at " << box.x() << "," << box.y();
    }
}

// Static storage lets the captureless result lambda below use it.
const ResultSummary kSummary = gallerySummary();

// Builds five plain screens and four result screens at two sizes, 18 cases.
std::vector<GalleryCase> galleryCases() {
    using Draw = std::function<void(InterfacePainter&, QPainter&)>;
    const std::pair<const char*, Draw> screens[] = {
        {"start_hint",
         [](InterfacePainter& ip, QPainter& p) {
             // All eight calls share one painter, so anything it keeps between calls carries over
             // to the next.
             for (int i = 0; i < 8; ++i)
                 ip.drawStartScreen(p, -1);
         }},
        {"start_go", [](InterfacePainter& ip, QPainter& p) { ip.drawStartScreen(p, 0); }},
        {"practice", [](InterfacePainter& ip, QPainter& p) { ip.drawStopScreen(p); }},
        {"error", [](InterfacePainter& ip, QPainter& p) { ip.drawMessageScreen(p, 1010); }},
        {"pause", [](InterfacePainter& ip, QPainter& p) { ip.drawResumeScreen(p); }},
    };
    const std::pair<const char*, int> results[] = {
        {"result_peg", 1}, {"result_cutting", 2}, {"result_loop", 3}, {"result_suture", 5}};
    std::vector<GalleryCase> cases;
    for (const auto& [w, h] : {std::pair<int, int>{1280, 720}, std::pair<int, int>{1920, 1080}}) {
        // The width alone tells the two sizes apart, as in pause_1280 and pause_1920.
        const std::string size = "_" + std::to_string(w);
        for (const auto& [name, draw] : screens)
            cases.push_back({name + size, 1, w, h, draw});
        for (const auto& [name, type] : results)
            cases.push_back({name + size, type, w, h, [](InterfacePainter& ip, QPainter& p) {
                                 ip.drawResultScreen(p, kSummary);
                             }});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Screens, Gallery, ::testing::ValuesIn(galleryCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
