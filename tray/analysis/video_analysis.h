#pragma once

#include "tray/analysis/video_result.h"

#include <QByteArray>
#include <opencv2/core.hpp>

#include <atomic>
#include <optional>

class EngineLibrary;

// Rows cut off the top and the bottom of the client's own recordings.
constexpr int kBandRows = 40;
// Times the last frame is analysed again after the video has run out.
constexpr int kLastFrameRepeats = 300;
// Frame time step of the batch: 1/30 s whatever the video's own rate.
constexpr float kBatchFrameStep = 1.0f / 30.0f;

// The size a video is analysed at: its reported size, each side capped at
// 854 x 480. Zero or negative for a side the capture did not report.
cv::Size batchFrameSize(int reportedWidth, int reportedHeight);

// A read frame as the engine gets it: with `cutBands` its first and last 40
// rows are cut off, then it is resized (bilinear) to `size` when it differs.
// False, with `error` set, for a frame that cannot be prepared (empty, or too
// low for the band cut).
bool prepareBatchFrame(const cv::Mat& raw, cv::Size size, bool cutBands, cv::Mat* prepared,
                       QByteArray* error);

// One video of a batch, from its path to its result text: every frame read,
// turned into a FrameRecord by a Recognizer of its own and scored through the
// engine library, until a final code, the end of the video or a stop request.
// No result for a path without a video extension. Engine objects live for
// this video only. `framesAnalysed`, when given, counts each analysed frame.
std::optional<VideoResult> analyseVideo(const QByteArray& path, const EngineLibrary& engine,
                                        const std::atomic<bool>& stopRequested,
                                        std::atomic<long long>* framesAnalysed = nullptr);
