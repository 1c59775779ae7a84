/*
 * Paints presented pictures onto an in-memory screen and keeps copies for the test to inspect.
 * present does the recording; the other methods take the same mutex and return copies or save the
 * screen, so a test may look while another thread presents. The count goes on rising even after
 * older drawings are dropped.
 */
#include "tests/support/recording_display.h"

#include <QDir>
#include <QPainter>

#include <utility>

RecordingDisplay::RecordingDisplay(QSize screen, QString folder)
    : folder_(std::move(folder)), screen_(screen, QImage::Format_RGB888) {
    screen_.fill(Qt::black);
}

void RecordingDisplay::present(const QImage& image, const QPoint& at) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    // A run presents a picture per pass: only a few are kept whole.
    const bool screenWide = image.size() == screen_.size();
    if (!screenWide) {
        size_t others = 0;
        for (const Drawing& d : drawings_)
            others += d.image.size() == screen_.size() ? 0 : 1;
        // When four smaller pictures are kept, the oldest goes before the fifth is added;
        // screen-wide ones stay.
        if (others >= kKeptOthers) {
            for (auto it = drawings_.begin(); it != drawings_.end(); ++it)
                if (it->image.size() != screen_.size()) {
                    // Erasing invalidates the iterator, so the loop must end here.
                    drawings_.erase(it);
                    break;
                }
        }
    }
    // A deep copy, since a QImage can wrap a buffer that its owner later reuses.
    drawings_.push_back({image.copy(), at});
    QPainter painter(&screen_);
    painter.drawImage(at, image);
    // The third picture at (10, 20) becomes 0003_at_10_20.png.
    if (!folder_.isEmpty())
        image.save(QDir(folder_).filePath(QStringLiteral("%1_at_%2_%3.png")
                                              .arg(count_, 4, 10, QChar('0'))
                                              .arg(at.x())
                                              .arg(at.y())));
}

std::vector<RecordingDisplay::Drawing> RecordingDisplay::drawings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return drawings_;
}

size_t RecordingDisplay::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

cv::Mat RecordingDisplay::screen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapped because OpenCV expects blue first. The Mat borrows the pixels of `rgb`, so it needs
    // the row length including padding, and the clone must happen before `rgb` goes away.
    const QImage rgb = screen_.convertToFormat(QImage::Format_RGB888).rgbSwapped();
    return cv::Mat(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.bits()),
                   static_cast<size_t>(rgb.bytesPerLine()))
        .clone();
}

bool RecordingDisplay::saveScreen(const QString& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return screen_.save(path);
}
