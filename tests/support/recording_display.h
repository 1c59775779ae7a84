#pragma once

#include "client/threads/display_sink.h"

#include <QString>
#include <opencv2/core.hpp>

#include <mutex>
#include <vector>

// A display for tests: counts the pictures presented and keeps the screen
// they make together, every screen-wide picture (background, banner) and the
// last few others with where they went; with a folder set, writes each one
// there as a numbered PNG file to look at.
class RecordingDisplay : public DisplaySink {
public:
    struct Drawing {
        QImage image;
        QPoint at;
    };

    explicit RecordingDisplay(QSize screen, QString folder = QString());

    void present(const QImage& image, const QPoint& at) override;

    static constexpr size_t kKeptOthers = 4;

    std::vector<Drawing> drawings() const;
    size_t count() const;
    // The screen after every picture so far, blue-green-red.
    cv::Mat screen() const;
    bool saveScreen(const QString& path) const;

private:
    mutable std::mutex mutex_;
    QString folder_;
    QImage screen_;
    std::vector<Drawing> drawings_;
    size_t count_ = 0;
};
