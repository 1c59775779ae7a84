/*
 * Wraps the scoring server for C callers as an opaque pointer, which the caller must release
 * through freeRecogServer(). Exceptions are caught here so that none crosses the C boundary.
 */
#include "visioncore/visioncore_api.h"

#include "scoring/recog_server.h"

#include <cstring>
#include <new>

extern "C" {

void* getRecogServer(int32_t taskType, int32_t unused) {
    try {
        // nothrow covers only the server's own allocation; its constructor may still throw, hence
        // the catch.
        return new (std::nothrow) vc::RecogServer(taskType, unused);
    } catch (...) {
        return nullptr;
    }
}

ServerResult getServerRes(void* server, FrameRecord record) {
    try {
        if (server)
            return static_cast<vc::RecogServer*>(server)->evaluate(record);
    } catch (...) {
        // Nothing to report for a frame the server could not take.
    }
    ServerResult empty;
    std::memset(&empty, 0, sizeof empty);
    return empty;
}

void freeRecogServer(void* server) {
    try {
        delete static_cast<vc::RecogServer*>(server);
    } catch (...) {}
}

}  // extern "C"
