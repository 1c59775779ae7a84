/*
 * Analyses one video from start to end and returns its outcome as text. analyseVideo first turns
 * away what it cannot analyse, then opens the file and makes a recogniser and a scoring server for
 * this video alone. Each frame is read, brought to the analysed size by prepareBatchFrame,
 * measured by the recogniser and scored by the server, until a code ends the video, the frames run
 * out or a stop is requested. ResultText collects the lines, with the outcome added last.
 */
#include "tray/analysis/video_analysis.h"

#include "recognition/recognizer.h"
#include "recognition/report_text.h"
#include "tray/analysis/batch_rules.h"
#include "tray/analysis/engine_library.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <cstring>
#include <exception>
#include <memory>

namespace {

// Exception lines kept in a text; more would push the outcome out of it.
constexpr int kMaxExceptionLines = 10;
// Room of a path inside a result line.
constexpr int kPathBytes = 255;

QByteArray line(const char* prefix, const QByteArray& value, const char* suffix = "\n") {
    return QByteArray(prefix) + value + suffix;
}

class ResultText {
public:
    void append(const QByteArray& part) { appendBounded(text_, part); }
    // One line per exception, up to a limit; the rest are counted.
    void exception(int frame) {
        if (++exceptions_ <= kMaxExceptionLines)
            append("Error recognition in " + QByteArray::number(frame) + " process!!!!!!!\n");
    }
    // Before the outcome of the video.
    void closeExceptions() {
        // With 14 exceptions, ten lines are already in the text and this adds "Error recognition
        // in 4 more processes". The count is then cut back to 10, so a second call, as from a
        // catch block of analyseVideo, adds nothing.
        if (exceptions_ > kMaxExceptionLines)
            append("Error recognition in " + QByteArray::number(exceptions_ - kMaxExceptionLines) +
                   " more processes\n");
        exceptions_ = qMin(exceptions_, kMaxExceptionLines);
    }
    const QByteArray& text() const { return text_; }

private:
    QByteArray text_;
    int exceptions_ = 0;
};

}  // namespace

cv::Size batchFrameSize(int reportedWidth, int reportedHeight) {
    // Each side is limited separately and never enlarged, so the aspect ratio can change. A
    // reported 0 passes through, and analyseVideo takes it as a size not reported.
    return {qMin(reportedWidth, vc::Recognizer::kAnalysedWidth),
            qMin(reportedHeight, vc::Recognizer::kAnalysedHeight)};
}

bool prepareBatchFrame(const cv::Mat& raw, cv::Size size, bool cutBands, cv::Mat* prepared,
                       QByteArray* error) {
    if (raw.empty() || size.width <= 0 || size.height <= 0) {
        *error = "Empty frame";
        return false;
    }
    cv::Mat frame = raw;
    if (cutBands) {
        // At least one row must remain between the two bands.
        if (raw.rows <= 2 * kBandRows) {
            *error = "Frame of " + QByteArray::number(raw.cols) + "x" +
                     QByteArray::number(raw.rows) + " too small for the band cut";
            return false;
        }
        // This is a view of raw's pixels, not a copy; the resize or copy below detaches it.
        // Resizing also stretches the remaining rows over the whole target height.
        frame = raw(cv::Rect(0, kBandRows, raw.cols, raw.rows - 2 * kBandRows));
    }
    // A copy either way: the capture reuses its buffer for the next frame.
    if (frame.size() != size)
        cv::resize(frame, *prepared, size, 0, 0, cv::INTER_LINEAR);
    else
        frame.copyTo(*prepared);
    return true;
}

std::optional<VideoResult> analyseVideo(const QByteArray& path, const EngineLibrary& engine,
                                        const std::atomic<bool>& stopRequested,
                                        std::atomic<long long>* framesAnalysed) {
    // Here the caller gets no result at all, while the failures below return one whose text names
    // the reason.
    if (!hasVideoExtension(path))
        return std::nullopt;
    ResultText text;
    const QByteArray shownPath = cutUtf8(path, kPathBytes);
    text.append(line("\n--------------------------------------------------------- \n NAME_VIDEOS=",
                     shownPath));
    // The mark counts anywhere in the path, a folder name included.
    const bool cutBands = path.contains('!');

    VideoResult result;
    result.task = exerciseNumber(path);
    if (result.task == 0) {
        text.append(line("Cann't get number of task in file ", shownPath, " \n"));
        result.text = text.text();
        return result;
    }
    if (!hasExerciseDetector(result.task)) {
        text.append("ERROR_MSG=No recognition for task " + QByteArray::number(result.task) + "\n");
        result.text = text.text();
        return result;
    }
    if (!engine.isUsable()) {
        text.append(line("ERROR_MSG=", engine.error().toLocal8Bit()));
        result.text = text.text();
        return result;
    }

    try {
        cv::VideoCapture capture;
        // The FFmpeg back end only: any other would read a "%d" in a file
        // name as an image sequence pattern.
        if (!capture.open(path.toStdString(), cv::CAP_FFMPEG) || !capture.isOpened()) {
            text.append("THIS FILE NOT OPENED\n");
            result.text = text.text();
            return result;
        }
        cv::Size size = batchFrameSize(static_cast<int>(capture.get(cv::CAP_PROP_FRAME_WIDTH)),
                                       static_cast<int>(capture.get(cv::CAP_PROP_FRAME_HEIGHT)));
        // Without a reported size, the size is worked out anew from each frame read.
        const bool sizeReported = size.width > 0 && size.height > 0;

        vc::Recognizer recognizer(result.task, 3);
        recognizer.setTaskParameter(400.0f);
        ScoringServer server(engine, result.task);
        if (!server.isValid()) {
            text.append("ERROR_MSG=No scoring server for task " + QByteArray::number(result.task) +
                        "\n");
            result.text = text.text();
            return result;
        }

        int counter = 0;
        // The time given to the recogniser grows by the fixed kBatchFrameStep, not by the video's
        // own timestamps.
        float seconds = 0.0f;
        // Equals kLastFrameRepeats while frames are still being read. The first failed read lowers
        // it, which ends reading for good, and the last frame is analysed again until this reaches
        // 0. Were the constant 3, the passes after the failure would leave 2, 1 and 0, and the
        // fourth would end the video. The frame counter and the time go on rising meanwhile.
        int repeats = kLastFrameRepeats;
        cv::Mat last, raw;
        FrameRecord record;
        // Zeroed so that the checks below read defined values even when the very first frame
        // throws.
        std::memset(&record, 0, sizeof record);
        ServerResult scored;
        std::memset(&scored, 0, sizeof scored);
        QByteArray outcome;
        while (!stopRequested.load()) {
            bool read = false;
            if (repeats == kLastFrameRepeats) {
                // Caught here and not by the outer handlers, so the outcome can tell how many
                // frames came before; simplified() keeps the message on one line.
                try {
                    read = capture.read(raw) && !raw.empty();
                } catch (const std::exception& e) {
                    outcome = line("ERROR_MSG=Video unreadable after ", QByteArray::number(counter),
                                   " frames: ") +
                              QByteArray(e.what()).simplified() + "\n";
                    break;
                } catch (...) {
                    outcome = line("ERROR_MSG=Video unreadable after ", QByteArray::number(counter),
                                   " frames\n");
                    break;
                }
                if (read) {
                    if (!sizeReported)
                        size = batchFrameSize(raw.cols, raw.rows);
                    QByteArray error;
                    if (!prepareBatchFrame(raw, size, cutBands, &last, &error)) {
                        outcome = line("ERROR_MSG=", error);
                        break;
                    }
                }
            }
            if (!read || repeats < kLastFrameRepeats) {
                if (last.empty()) {
                    outcome = "ERROR_MSG=No frame could be read; counter=0\n";
                    break;
                }
                if (repeats == 0) {
                    outcome =
                        "ERROR_MSG=Video ended; counter=" + QByteArray::number(counter) + "\n";
                    break;
                }
                --repeats;
            }

            try {
                // The engine copies the frame into its context and keeps no
                // reference to it: no copy per frame (most are the replayed
                // last one).
                const FrameRecord next = recognizer.analyzeFrame(last, counter, seconds);
                const ServerResult nextScored = server.evaluate(next);
                // Both are replaced together, and only after both calls succeeded. When either
                // throws, the checks below see the pair of an earlier frame, so a report never
                // mixes two frames.
                record = next;
                scored = nextScored;
            } catch (...) {
                text.exception(counter);
            }
            // A frame whose analysis threw is counted too. Relaxed order is enough, as the counter
            // guards no other data.
            if (framesAnalysed)
                framesAnalysed->fetch_add(1, std::memory_order_relaxed);

            if (isBatchSuccessCode(scored.eventCode)) {
                // Filled with zeros, so it reads as an empty string if nothing is written into it.
                char report[vc::kReportTextSize] = {};
                vc::drawReport(last.clone(), result.task, record, scored, report);
                outcome =
                    QByteArray("RECOG_STATUS=OK\n") + taskLine(result.task) + QByteArray(report);
                break;
            }
            if (const char* error = statusErrorText(scored.eventCode)) {
                outcome = QByteArray("RECOG_STATUS=BAD\nERROR_MSG=") + error + "\n";
                break;
            }
            ++counter;
            seconds += kBatchFrameStep;
        }
        // Every other end of the loop says how the video ended.
        result.stopped = outcome.isEmpty();
        text.closeExceptions();
        text.append(outcome);
    } catch (const std::exception& e) {
        // Opening or ending the capture, making the engine objects: the video
        // ends with what was found so far.
        text.closeExceptions();
        text.append(line("ERROR_MSG=Analysis failed: ", QByteArray(e.what()).simplified()));
    } catch (...) {
        // Nothing may leave the worker's thread: that would end the tray.
        text.closeExceptions();
        text.append("ERROR_MSG=Analysis failed\n");
    }
    result.text = text.text();
    return result;
}
