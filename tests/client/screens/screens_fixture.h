#pragma once

#include "client/core/key_value_file.h"
#include "client/core/result_summary.h"
#include "client/screens/interface_painter.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <opencv2/core.hpp>

#include <memory>

// The language file that ships in the working folder.
inline QString shippedTexts() {
    return QDir(QStringLiteral(ORVEL_RUN_DIR)).filePath("texts/en.txt");
}

// A language file of the given lines in a folder of its own.
class TextsFile {
public:
    explicit TextsFile(const QByteArray& content) {
        QFile file(dir_.filePath("texts.txt"));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        file.close();
        texts_ = std::make_unique<KeyValueFile>(file.fileName());
    }
    const KeyValueFile& texts() const { return *texts_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<KeyValueFile> texts_;
};

inline QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }
inline QJsonArray jsonArray(const char* text) { return QJsonDocument::fromJson(text).array(); }

// The colour a trainee sees at (x, y) of a blue-green-red frame.
inline QColor seenAt(const cv::Mat& frame, int x, int y) {
    const cv::Vec3b p = frame.at<cv::Vec3b>(y, x);
    return QColor(p[2], p[1], p[0]);
}

// The colour a painter was given, as the trainee sees it on the frame.
inline QColor asSeen(const QColor& painted) {
    return QColor(painted.blue(), painted.green(), painted.red());
}

// Baseline of a text whose top is `top` in `font`.
inline int baseline(const QFont& font, int top) { return top + QFontMetrics(font).ascent(); }

// A finished run with every result-sheet value set; the speeds test the
// rounding of one decimal (11.25 prints as 11.2, as C's printf has it).
inline ResultSummary sampleSummary() {
    ResultSummary s;
    s.points = 85;
    s.seconds = 96;
    s.falls = 1;
    s.penalties = 2;
    s.placement = 3.25f;
    s.leftPath = 820;
    s.rightPath = 760;
    s.leftPathShare = 52;
    s.rightPathShare = 48;
    s.leftSpeed = 11.25f;
    s.rightSpeed = 10.05f;
    s.leftMaxSpeed = 34.5f;
    s.rightMaxSpeed = 30.24f;
    s.scissorsPercent = 60;
    s.otherHandPercent = 40;
    s.resultValid = true;
    return s;
}
