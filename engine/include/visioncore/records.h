// Plain value records that cross the engine's C interface and the client's
// raw data file. Their layout is a binary format: 32-bit little-endian fields,
// IEEE single floats, explicit padding, no implicit padding anywhere.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Callers pass the task type as a plain int32_t, so these numbers are part of the interface:
// renumbering an entry changes what an existing caller asks for. The Recognizer accepts a number
// that is not listed, but enables no detector for it.
enum TaskType {
    TASK_PEG_TRANSFER = 1,
    TASK_CUTTING = 2,
    TASK_ENDO_LOOP = 3,
    TASK_EXTRACORPOREAL = 4,
    TASK_INTRACORPOREAL = 5,
    TASK_TWO_CIRCLE = 6,
    // No detector runs for this type: the Recognizer reports the exercise and the instruments as
    // ready from the first frame and puts the caller's task parameter into placement.
    TASK_TEMPLATE = 500
};

// Where the two instruments are in one frame. A tip of 0, 0 means the side is
// absent; the engine tests x alone.
typedef struct ToolSample {
    // Pixels of the analysed picture, not of the caller's: a frame wider than 854 pixels is
    // resized to 854 x 480 before the tracker sees it.
    int32_t leftToolTipX;
    int32_t leftToolTipY;
    int32_t rightToolTipX;
    int32_t rightToolTipY;
    int32_t upLeftToolTipX;
    int32_t upLeftToolTipY;
    int32_t upRightToolTipX;
    int32_t upRightToolTipY;
    // The scale for distances near this tip: at a width of 20, 40 pixels are 40 * 5 / 20 = 10 mm.
    // It is 0 for an absent side, so test the tip before dividing by it.
    float pixelWidthLeft;  // shaft width at the tip, pixels (5 mm)
    float pixelWidthRight;
    float elementTime;  // seconds, same as FrameRecord::seconds
} ToolSample;

// The Recognizer starts each record as all zero bytes, so a field that the running task does not
// fill reads 0. Several fields change their meaning with the task type.
typedef struct FrameRecord {
    ToolSample tools;
    uint8_t motion;
    uint8_t exerciseReady;
    uint8_t toolsReady;
    // Fills byte 47, so that numFrame starts at 48, a multiple of 4, without hidden padding.
    uint8_t pad0;
    int32_t numFrame;
    float seconds;
    int32_t timeTarget;
    // Peg transfer: 0 or 1 for a phase above 0, plus 10 once finished, so 11 is a started and
    // finished run. Cutting: the detector's cutDone.
    int32_t taskStage;
    float precision;
    uint8_t loopPlaced;
    uint8_t threadCut;
    uint8_t pad1[2];
    float placement;
    // Depends on the task: the active side in peg transfer, a loose napkin in cutting, the loop
    // flag in the ligating loop, a knot or completion in the extracorporeal suture. In the
    // intracorporeal suture it is two bits, 1 for a knot and 2 for a thread area still moving.
    uint8_t taskFlag;
    uint8_t pad2[3];
    // Sutures: 1 while the strip is not visible. Peg transfer: the referee's status, given only
    // after the finish and only when positive.
    int32_t taskStatus;
    uint16_t penaltyCount;
    uint8_t falls;
    // Filled for the ligating loop alone, and only from the frame on which the loop counts as
    // placed.
    uint8_t leftIsKnotPusher;
    uint8_t rightIsKnotPusher;
    uint8_t toolsIdle;
    uint8_t finishRequested;
    uint8_t abortRequested;
} FrameRecord;

typedef struct ServerResult {
    uint16_t eventCode;
    uint8_t pad0[2];
    float time;
    float precision;
    int16_t points;
    uint8_t pad1[2];
    // The right path comes before the left one, while the speeds below run left first. Both are
    // floats, so a swap would compile without a type error and only the offset checks would catch
    // it.
    float pathRight;
    float pathLeft;
    float speedLeft;
    float maxSpeedLeft;
    float speedRight;
    float maxSpeedRight;
    // Fractions, not percentages: the cutting report prints 100 times the value for the left
    // instrument and 100 * (1 - value) for the right.
    float usageShare;
    float usageTimeShare;
    // The reports read these four by task: penalty and falls for peg transfer, placement and knot
    // time for the loop, the gap for both sutures, followed by three knot times for the
    // intracorporeal one.
    float taskValue1;
    float taskValue2;
    float taskValue3;
    float taskValue4;
    uint8_t leftIsKnotPusher;
    uint8_t rightIsKnotPusher;
    uint8_t pad2[2];
} ServerResult;

#ifdef __cplusplus
}  // extern "C"

#include <cstddef>
#include <type_traits>

// The shafts are 5 mm thick: d pixels near a tip of width w pixels is d * 5 / w mm.
constexpr float kShaftWidthMm = 5.0f;

static_assert(sizeof(float) == 4, "records need IEEE single floats");
static_assert(std::is_trivially_copyable<ToolSample>::value, "ToolSample is raw bytes");
static_assert(std::is_trivially_copyable<FrameRecord>::value, "FrameRecord is raw bytes");
static_assert(std::is_trivially_copyable<ServerResult>::value, "ServerResult is raw bytes");
// offsetof is only guaranteed for standard-layout types, so the offset checks below rest on this.
static_assert(std::is_standard_layout<FrameRecord>::value, "offsets must be meaningful");
static_assert(std::is_standard_layout<ServerResult>::value, "offsets must be meaningful");

static_assert(sizeof(ToolSample) == 44, "ToolSample is 44 bytes");
static_assert(offsetof(ToolSample, leftToolTipX) == 0, "");
static_assert(offsetof(ToolSample, leftToolTipY) == 4, "");
static_assert(offsetof(ToolSample, rightToolTipX) == 8, "");
static_assert(offsetof(ToolSample, rightToolTipY) == 12, "");
static_assert(offsetof(ToolSample, upLeftToolTipX) == 16, "");
static_assert(offsetof(ToolSample, upLeftToolTipY) == 20, "");
static_assert(offsetof(ToolSample, upRightToolTipX) == 24, "");
static_assert(offsetof(ToolSample, upRightToolTipY) == 28, "");
static_assert(offsetof(ToolSample, pixelWidthLeft) == 32, "");
static_assert(offsetof(ToolSample, pixelWidthRight) == 36, "");
static_assert(offsetof(ToolSample, elementTime) == 40, "");

// The size check catches padding added at the end; the offset checks catch fields of equal size
// that have changed places, which leaves the size as it was.
static_assert(sizeof(FrameRecord) == 92, "FrameRecord is 92 bytes");
static_assert(offsetof(FrameRecord, tools) == 0, "");
static_assert(offsetof(FrameRecord, motion) == 44, "");
static_assert(offsetof(FrameRecord, exerciseReady) == 45, "");
static_assert(offsetof(FrameRecord, toolsReady) == 46, "");
static_assert(offsetof(FrameRecord, pad0) == 47, "");
static_assert(offsetof(FrameRecord, numFrame) == 48, "");
static_assert(offsetof(FrameRecord, seconds) == 52, "");
static_assert(offsetof(FrameRecord, timeTarget) == 56, "");
static_assert(offsetof(FrameRecord, taskStage) == 60, "");
static_assert(offsetof(FrameRecord, precision) == 64, "");
static_assert(offsetof(FrameRecord, loopPlaced) == 68, "");
static_assert(offsetof(FrameRecord, threadCut) == 69, "");
static_assert(offsetof(FrameRecord, pad1) == 70, "");
static_assert(offsetof(FrameRecord, placement) == 72, "");
static_assert(offsetof(FrameRecord, taskFlag) == 76, "");
static_assert(offsetof(FrameRecord, pad2) == 77, "");
static_assert(offsetof(FrameRecord, taskStatus) == 80, "");
static_assert(offsetof(FrameRecord, penaltyCount) == 84, "");
static_assert(offsetof(FrameRecord, falls) == 86, "");
static_assert(offsetof(FrameRecord, leftIsKnotPusher) == 87, "");
static_assert(offsetof(FrameRecord, rightIsKnotPusher) == 88, "");
static_assert(offsetof(FrameRecord, toolsIdle) == 89, "");
static_assert(offsetof(FrameRecord, finishRequested) == 90, "");
static_assert(offsetof(FrameRecord, abortRequested) == 91, "");

static_assert(sizeof(ServerResult) == 68, "ServerResult is 68 bytes");
static_assert(offsetof(ServerResult, eventCode) == 0, "");
static_assert(offsetof(ServerResult, pad0) == 2, "");
static_assert(offsetof(ServerResult, time) == 4, "");
static_assert(offsetof(ServerResult, precision) == 8, "");
static_assert(offsetof(ServerResult, points) == 12, "");
static_assert(offsetof(ServerResult, pad1) == 14, "");
static_assert(offsetof(ServerResult, pathRight) == 16, "");
static_assert(offsetof(ServerResult, pathLeft) == 20, "");
static_assert(offsetof(ServerResult, speedLeft) == 24, "");
static_assert(offsetof(ServerResult, maxSpeedLeft) == 28, "");
static_assert(offsetof(ServerResult, speedRight) == 32, "");
static_assert(offsetof(ServerResult, maxSpeedRight) == 36, "");
static_assert(offsetof(ServerResult, usageShare) == 40, "");
static_assert(offsetof(ServerResult, usageTimeShare) == 44, "");
static_assert(offsetof(ServerResult, taskValue1) == 48, "");
static_assert(offsetof(ServerResult, taskValue2) == 52, "");
static_assert(offsetof(ServerResult, taskValue3) == 56, "");
static_assert(offsetof(ServerResult, taskValue4) == 60, "");
static_assert(offsetof(ServerResult, leftIsKnotPusher) == 64, "");
static_assert(offsetof(ServerResult, rightIsKnotPusher) == 65, "");
static_assert(offsetof(ServerResult, pad2) == 66, "");

#endif  // __cplusplus
