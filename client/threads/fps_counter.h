#pragma once

#include <QElapsedTimer>

#include <deque>
#include <functional>
#include <mutex>

// Frames per second over the last second, and the average of those readings.
// The recognition thread ticks its counter while the capture thread reads it,
// so every operation takes the counter's lock.
class FpsCounter {
public:
    // Milliseconds of a running clock; a steady timer started with the
    // counter unless the caller (a test) brings its own.
    using Clock = std::function<qint64()>;

    explicit FpsCounter(Clock clock = Clock());

    void tick();
    // Ticks of the last 1000 ms; the reading also feeds the average.
    int framesLastSecond();
    // Average of the readings since the last call, then starts over. 0 when
    // there was no reading since.
    int takeAverage();

private:
    std::mutex mutex_;
    QElapsedTimer timer_;
    Clock clock_;
    std::deque<qint64> stamps_;
    int sum_ = 0;
    int count_ = 1;
};
