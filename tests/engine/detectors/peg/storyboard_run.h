// Runs a drawn peg-transfer storyboard through the recogniser and the
// scoring server, as the client does, and keeps what a test asserts: the
// first frame of every event code, the results of those frames, the
// referee's events and the status texts it handed on.
#pragma once

#include "detectors/peg/peg_transfer_judge.h"
#include "recognition/recognizer.h"
#include "scoring/recog_server.h"
#include "scenes/peg_storyboard.h"

#include <map>
#include <string>
#include <vector>

struct StoryboardRun {
    static constexpr int kTimeTarget = 100;
    static constexpr int kPoints = 100;

    struct Code {
        int code;
        int frame;
    };

    // The frame the referee's first update came in; its frame records count
    // from there.
    int firstJudgedFrame = -1;
    int clockFrame = -1;
    std::vector<Code> codes;  // first frame of each code, in order
    std::map<int, ServerResult> first;
    std::vector<vc::JudgeEvent> events;
    std::vector<std::pair<int, std::string>> texts;  // frame, text
    int falls = 0;

    int frameOfCode(int code) const {
        for (const Code& c : codes)
            if (c.code == code)
                return c.frame;
        return -1;
    }
    // The frame of the storyboard that a referee event judged.
    int frameOf(const vc::JudgeEvent& e) const { return firstJudgedFrame + e.frame; }
    std::vector<std::string> textList() const {
        std::vector<std::string> out;
        for (const auto& t : texts)
            out.push_back(t.second);
        return out;
    }
};

// abortAt: the frame from which the caller asks the server to abort.
inline StoryboardRun runStoryboard(const scenes::PegStoryboard& board, int abortAt = -1) {
    vc::Recognizer recognizer(TASK_PEG_TRANSFER, 3);
    vc::RecogServer server(TASK_PEG_TRANSFER);
    server.setScoring(StoryboardRun::kTimeTarget, StoryboardRun::kPoints);
    StoryboardRun out;
    for (int i = 0; i < board.frameCount(); ++i) {
        FrameRecord record = recognizer.analyzeFrame(board.frame(i), i, scenes::frameTime(i));
        record.timeTarget = StoryboardRun::kTimeTarget;
        if (abortAt >= 0 && i >= abortAt)
            record.abortRequested = 1;
        const ServerResult result = server.evaluate(record);
        const vc::PegTransferJudge& judge = *recognizer.judge();
        if (out.firstJudgedFrame < 0 && !judge.frameRecords.empty())
            out.firstJudgedFrame = i;
        if (out.clockFrame < 0 && server.startTime() > 0.0f)
            out.clockFrame = i;
        if (result.eventCode != 0 && out.first.count(result.eventCode) == 0) {
            out.first[result.eventCode] = result;
            out.codes.push_back({result.eventCode, i});
        }
        if (recognizer.message()[0] != '\0')
            out.texts.emplace_back(i, recognizer.message());
    }
    out.events = recognizer.judge()->events;
    out.falls = recognizer.judge()->falls;
    return out;
}
