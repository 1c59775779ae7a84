#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Polls `done` until it holds or a generous bound passes; the bound only
// keeps a broken run from hanging the test, no result depends on it.
inline bool waitFor(const std::function<bool()>& done, int boundMs = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
