/*
 * Keeps one time stamp per tick and answers a reading by dropping the stamps that have aged out
 * and counting the rest.
 */
#include "client/threads/fps_counter.h"

FpsCounter::FpsCounter(Clock clock) : clock_(std::move(clock)) {
    timer_.start();
    if (!clock_)
        clock_ = [this] { return timer_.elapsed(); };
}

void FpsCounter::tick() {
    std::lock_guard<std::mutex> lock(mutex_);
    stamps_.push_back(clock_());
}

int FpsCounter::framesLastSecond() {
    std::lock_guard<std::mutex> lock(mutex_);
    const qint64 now = clock_();
    while (!stamps_.empty() && now - stamps_.front() >= 1000)
        stamps_.pop_front();
    // A stamp exactly 1000 ms old is already gone: at 2500, one from 1500 is dropped and one from
    // 1501 counts.
    const int frames = static_cast<int>(stamps_.size());
    sum_ += frames;
    ++count_;
    return frames;
}

int FpsCounter::takeAverage() {
    std::lock_guard<std::mutex> lock(mutex_);
    const int average = count_ > 0 ? sum_ / count_ : 0;
    sum_ = 0;
    count_ = 0;
    return average;
}
