// A stand-in for the engine library in the batch worker's tests: its scoring
// servers return the codes a test scripted for them, throw where asked and
// keep every record they were given; a closed gate holds a task type's
// servers at their first frame until the test opens it. The test reaches the control functions
// through the library's own handle.
#include "scripted_engine.h"

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// What one scripted call does; a call the script has no entry for keeps these defaults, code 0 and
// no throw. If both are set, the throw wins.
struct Step {
    int code = 0;
    bool raise = false;
};

struct Server {
    int taskType;
    int calls = 0;
};

// Shared by every server and control function, and read or written only with `mutex` held, since
// servers may run on other threads than the test.
struct State {
    std::mutex mutex;
    // The call index counts from 0 for each server, so every new server of a task type plays the
    // same script from its start.
    std::map<std::pair<int, int>, Step> script;  // (task type, call index)
    std::map<int, std::vector<FrameRecord>> lastRecords;
    std::set<int> closedGates;  // task types
    std::condition_variable gateOpened;
    int waiting = 0;
    int created = 0;
    int live = 0;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

extern "C" {

SCRIPTED_EXPORT void* getRecogServer(int32_t taskType, int32_t) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.created;
    ++s.live;
    // Servers of one task type share one list, so creating a server drops the records its
    // predecessor left.
    s.lastRecords[taskType].clear();
    return new Server{taskType};
}

SCRIPTED_EXPORT ServerResult getServerRes(void* handle, FrameRecord record) {
    auto* server = static_cast<Server*>(handle);
    State& s = state();
    // Copied out under the lock, so that the throw or the result comes after the mutex is free.
    Step step;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        if (server->calls == 0 && s.closedGates.count(server->taskType)) {
            ++s.waiting;
            // Waiting gives up the mutex, which lets the test read the waiting count and open the
            // gate. The condition is checked again on each wake-up because opening one task type's
            // gate wakes the servers of all.
            s.gateOpened.wait(lock, [&] { return !s.closedGates.count(server->taskType); });
            --s.waiting;
        }
        // Stored before any throw, so a failing call's record is kept too; a server held at the
        // gate has stored nothing yet.
        s.lastRecords[server->taskType].push_back(record);
        // The index moves on whether or not an entry exists: with only call 1 scripted as code 7,
        // three calls give 0, 7, 0.
        const auto it = s.script.find({server->taskType, server->calls++});
        if (it != s.script.end())
            step = it->second;
    }
    if (step.raise)
        throw std::runtime_error("scripted failure");
    return scriptedResult(step.code);
}

#ifndef SCRIPTED_WITHOUT_FREE
SCRIPTED_EXPORT void freeRecogServer(void* handle) {
    if (!handle)
        return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    --s.live;
    delete static_cast<Server*>(handle);
}
#endif

SCRIPTED_EXPORT void scriptedReset() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.script.clear();
    s.lastRecords.clear();
    s.closedGates.clear();
    // Servers held at a gate go on after a reset. Each lowers `waiting` itself as it wakes, so
    // that count is not zeroed here.
    s.gateOpened.notify_all();
    s.created = 0;
    s.live = 0;
}

SCRIPTED_EXPORT void scriptedSetCode(int taskType, int call, int code) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.script[{taskType, call}].code = code;
}

SCRIPTED_EXPORT void scriptedSetThrow(int taskType, int call) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.script[{taskType, call}].raise = true;
}

SCRIPTED_EXPORT void scriptedSetGate(int taskType, int closed) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (closed)
        s.closedGates.insert(taskType);
    else
        s.closedGates.erase(taskType);
    s.gateOpened.notify_all();
}

SCRIPTED_EXPORT int scriptedServersWaiting() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.waiting;
}

SCRIPTED_EXPORT int scriptedServersCreated() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.created;
}

SCRIPTED_EXPORT int scriptedServersLive() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.live;
}

// Returns the full count even when `room` is smaller: with 5 records and room for 3, it copies 3
// and returns 5. A null `out` with room 0 just asks for the size.
SCRIPTED_EXPORT int scriptedRecords(int taskType, FrameRecord* out, int room) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const std::vector<FrameRecord>& records = s.lastRecords[taskType];
    const int n = static_cast<int>(records.size());
    for (int i = 0; i < n && i < room; ++i)
        out[i] = records[static_cast<size_t>(i)];
    return n;
}

}  // extern "C"
