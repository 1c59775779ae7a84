/*
 * Joins a recognizer and a scoring server into the engine for one run. A frame goes through
 * analyzeFrame to become a record, evaluate turns that record into a result, and drawHint draws an
 * event's text or report onto the overlay. drawHint relies on the width noted by the latest
 * analyzeFrame, so a frame has to be analysed first for the scale to fit.
 */
#include "client/threads/recognition_engine.h"

#include "recognition/recognizer.h"
#include "recognition/report_text.h"
#include "recognition/status_drawing.h"
#include "scoring/event_codes.h"
#include "scoring/recog_server.h"

#include <algorithm>

namespace {

// Both programs tell the recognizer that the instruments enter from the
// bottom edge.
constexpr int kRecognizerFlags = 3;

class VisionEngine : public RecognitionEngine {
public:
    explicit VisionEngine(const EngineSetup& setup)
        : recognizer_(setup.taskType, kRecognizerFlags), server_(setup.taskType) {
        server_.setScoring(setup.timeTarget, setup.numberOfPoints);
        recognizer_.setTaskParameter(setup.timeLimit);
    }

    FrameRecord analyzeFrame(const cv::Mat& frame, int frameNumber, float seconds) override {
        analysedWidth_ = std::min(frame.cols, vc::Recognizer::kAnalysedWidth);
        return recognizer_.analyzeFrame(frame, frameNumber, seconds);
    }

    ServerResult evaluate(const FrameRecord& record) override { return server_.evaluate(record); }

    // The overlay comes by value but shares its pixels with the caller's image, so the drawing
    // shows there.
    void drawHint(cv::Mat overlay, int code, const ServerResult& result) override {
        // The start drawings are in analysed-frame pixels.
        const float scale =
            analysedWidth_ > 0 ? static_cast<float>(overlay.cols) / analysedWidth_ : 1.0f;
        // An overlay twice as wide as the analysed frame gives scale 2; before any frame the width
        // is 0 and the scale stays 1.
        auto status = [&] { vc::drawEventStatus(overlay, code, recognizer_, scale); };
        switch (recognizer_.taskType()) {
        case TASK_TEMPLATE:
            status();
            if (code == vc::kTemplateSuccess)
                vc::drawPegTransferReport(overlay, result, nullptr);
            break;
        case TASK_PEG_TRANSFER:
            status();
            if (code == vc::kPegSuccess)
                vc::drawPegTransferReport(overlay, result, nullptr);
            break;
        case TASK_CUTTING:
        case TASK_TWO_CIRCLE:
            // Here and for the loop task the report replaces the status drawing, whereas the
            // template and peg tasks draw it on top of the status.
            if (code == vc::kCutSuccess || code == 6002)
                vc::drawCuttingReport(overlay, result, nullptr);
            else
                status();
            break;
        case TASK_ENDO_LOOP:
            if (code == vc::kLoopSuccess)
                vc::drawEndoLoopReport(overlay, result, nullptr);
            else
                status();
            break;
        case TASK_EXTRACORPOREAL:
        case TASK_INTRACORPOREAL: status(); break;
        default: break;
        }
    }

private:
    vc::Recognizer recognizer_;
    vc::RecogServer server_;
    int analysedWidth_ = 0;
};

}  // namespace

EngineFactory visionEngineFactory() {
    return [](const EngineSetup& setup) -> std::unique_ptr<RecognitionEngine> {
        return std::make_unique<VisionEngine>(setup);
    };
}
