/* The engine library's C interface: a scoring server per run, fed one
 * FrameRecord per frame. The caller owns the server from getRecogServer until
 * it hands it to freeRecogServer. No exception leaves these functions. */
#pragma once

#include "visioncore/records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VISIONCORE_EXPORT __attribute__((visibility("default")))

/* A new server for the task type; the second argument is not used. Null when
 * the server cannot be made. */
VISIONCORE_EXPORT void* getRecogServer(int32_t taskType, int32_t unused);

/* The server's result for the next frame of its run. */
VISIONCORE_EXPORT ServerResult getServerRes(void* server, FrameRecord record);

/* Destroys the server; null is ignored. */
VISIONCORE_EXPORT void freeRecogServer(void* server);

typedef void* (*GetRecogServerFn)(int32_t, int32_t);
typedef ServerResult (*GetServerResFn)(void*, FrameRecord);
typedef void (*FreeRecogServerFn)(void*);

#ifdef __cplusplus
}
#endif
