#pragma once

#include <QString>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

// Records one run as an AVI file on a thread of its own. Frames are written
// at a nominal 30 frames per second; when the file is closed the run's
// measured rate goes into its header, so it plays at the pace it was taken.
// One object serves one recording.
class Write_video_thread {
public:
    static constexpr double kNominalRate = 30.0;
    // In the AVI header OpenCV writes, this byte is the first stream's rate
    // (frames per second over a scale of 1).
    static constexpr qint64 kRateOffset = 132;

    // The video is `extraHeight` rows taller than the first frame.
    explicit Write_video_thread(int extraHeight);
    // Ends a recording still under way (its frames are written first).
    ~Write_video_thread();
    Write_video_thread(const Write_video_thread&) = delete;
    Write_video_thread& operator=(const Write_video_thread&) = delete;

    // Starts writing `fileName` when the writer is idle, recording is enabled,
    // there is a frame and no video is being analysed. The frame gives the
    // video's size and is not written itself. `recordingOk` is cleared when
    // the file cannot be written.
    void startRecording(bool enabled, bool frameEmpty, bool videoMode, const cv::Mat& frame,
                        std::atomic<bool>& recordingOk, const QString& fileName);
    // Queues a copy of the frame; ignored unless a recording is under way.
    void enqueueFrame(const cv::Mat& frame);
    // Writes what is queued, closes the file with `frameRate` in its header
    // and returns once the writer is idle. Nothing happens once it is done.
    void stopRecording(int frameRate);

    bool isIdle() const { return idle_; }
    bool isDone() const { return done_; }
    // The file was opened and the writing loop ran.
    bool wrote() const { return wrote_; }
    cv::Size videoSize() const { return size_; }

private:
    void run();
    bool takeFrame(cv::Mat& frame);
    void patchRate();

    const int extraHeight_;
    QString fileName_;
    cv::Size size_;
    std::thread thread_;
    std::mutex queueMutex_;
    std::deque<cv::Mat> queue_;
    cv::VideoWriter writer_;  // the writer thread's alone
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> idle_{true};
    std::atomic<bool> opening_{false};
    std::atomic<bool> opened_{false};
    std::atomic<bool> wrote_{false};
    std::atomic<bool> done_{false};
    std::atomic<int> frameRate_{0};
};
