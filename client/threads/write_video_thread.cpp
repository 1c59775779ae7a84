/*
 * Records frames through a queue between the caller and a writer thread. startRecording fixes the
 * file name and size, launches run() and waits for the attempt to open the file; enqueueFrame then
 * adds frames, which run() takes out and encodes. stopRecording raises a flag and waits for idle_.
 * The mutex guards the queue, while the two sides signal each other through atomics.
 */
#include "client/threads/write_video_thread.h"

#include <QFile>

#include <chrono>

#include <pthread.h>

Write_video_thread::Write_video_thread(int extraHeight) : extraHeight_(extraHeight) {}

Write_video_thread::~Write_video_thread() {
    if (!idle_)
        stopRecording(frameRate_);
    if (thread_.joinable())
        thread_.join();
}

void Write_video_thread::startRecording(bool enabled, bool frameEmpty, bool videoMode,
                                        const cv::Mat& frame, std::atomic<bool>& recordingOk,
                                        const QString& fileName) {
    if (!idle_ || done_ || !enabled || frameEmpty || videoMode || frame.empty())
        return;
    fileName_ = fileName;
    // Frames are written as they are queued, so the caller must supply them at this size: a
    // 640x480 frame with extraHeight 60 gives 640x540.
    size_ = cv::Size(frame.cols, frame.rows + extraHeight_);
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.clear();
    }
    // Set before the thread starts, so a stop asked for at once is not lost.
    stopRequested_ = false;
    opening_ = true;
    idle_ = false;
    thread_ = std::thread([this] { run(); });
    while (opening_)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!opened_ || done_)
        recordingOk = false;
}

void Write_video_thread::enqueueFrame(const cv::Mat& frame) {
    if (idle_ || done_ || frame.empty())
        return;
    std::lock_guard<std::mutex> lock(queueMutex_);
    // Copying a cv::Mat shares its pixels, so without the clone a caller reusing its buffer would
    // change queued frames.
    queue_.push_back(frame.clone());
}

void Write_video_thread::stopRecording(int frameRate) {
    if (done_)
        return;
    frameRate_ = frameRate;
    stopRequested_ = true;
    while (!idle_)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (thread_.joinable())
        thread_.join();
}

bool Write_video_thread::takeFrame(cv::Mat& frame) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (queue_.empty())
        return false;
    frame = queue_.front();
    queue_.pop_front();
    return true;
}

void Write_video_thread::run() {
    pthread_setname_np(pthread_self(), "video writer");
    try {
        writer_.open(QFile::encodeName(fileName_).toStdString(), cv::CAP_FFMPEG,
                     cv::VideoWriter::fourcc('D', 'I', 'V', '3'), kNominalRate, size_, true);
    } catch (const cv::Exception&) {
        writer_.release();
    }
    // Stored before opening_ is cleared, because startRecording reads it as soon as its wait ends.
    opened_ = writer_.isOpened();
    opening_ = false;

    while (writer_.isOpened()) {
        wrote_ = true;
        cv::Mat frame;
        if (takeFrame(frame)) {
            writer_.write(frame);
            continue;
        }
        // Frames handed over before the stop are part of the run: the queue
        // is empty when the loop leaves.
        if (stopRequested_)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    writer_.release();
    if (wrote_)
        patchRate();
    // done_ goes first: if idle_ were set alone, startRecording could get in and assign to a
    // thread not yet joined, which terminates the program.
    done_ = true;
    idle_ = true;
}

void Write_video_thread::patchRate() {
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(kRateOffset))
        return;
    const char rate = static_cast<char>(frameRate_ & 0xff);
    file.write(&rate, 1);
}
