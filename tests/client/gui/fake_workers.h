#pragma once

#include "client/gui/task_workers.h"

#include <QList>
#include <QStringList>

#include <functional>

// Stands in for the capture and recognition threads behind the main window:
// keeps every call, holds the flags a test sets, and draws its buttons where
// the test says.
class FakeWorkers : public TaskWorkers {
public:
    FakeWorkers() {
        for (QRect& r : rects)
            r = QRect();
    }

    void setLogFolder(const QString& folder) override { logFolders << folder; }
    void setupTask(const TaskSetup& s) override {
        setup = s;
        ++setups;
    }
    QSize openCapture(int* cameraChoice) override {
        ++openings;
        *cameraChoice = choice;
        return frameSize;
    }
    void setFrameSize(const QSize& size) override { announced = size; }
    QRect buttonRect(int index) const override { return rects[index]; }
    QRect captionRect(int index) const override { return captions[index]; }
    Screen shownScreen() const override { return screenShown; }
    ScreenLayout layout() const override { return ScreenLayout{screen, announced}; }
    bool cameraChoiceRects(QRect* first, QRect* second) const override {
        if (!choiceShown)
            return false;
        *first = previews[0];
        *second = previews[1];
        return true;
    }
    void setRun(const QByteArray& id, WebServiceClient* s) override {
        runId = id;
        service = s;
    }
    void attachWindow(WindowDisplay* d) override { display = d; }
    void startCapture() override {
        ++starts;
        finished = false;
        stopRequested = false;
    }
    void requestStop() override {
        ++stops;
        stopRequested = true;
    }
    bool waitStopped() override {
        ++polls;
        if (onPoll)
            onPoll();
        // A stopped run finishes after `pollsToFinish` polls.
        if (stopRequested && --pollsToFinish <= 0)
            finished = true;
        return finished;
    }
    bool recognitionFinished() const override { return finished; }
    bool ended() const override { return endedFlag; }
    void clearEnded() override {
        endedFlag = false;
        stopRequested = false;
        ++endedClears;
    }
    bool paused() const override { return pausedFlag; }
    void setPaused(bool p) override { pausedFlag = p; }
    void requestFinish() override { ++finishes; }
    bool cameraSupported() const override { return supported; }
    bool recordingOk() const override { return recording; }
    void selectCamera(int index) override { selected << index; }
    void printResults() override { ++prints; }
    void setHover(Hover h) override { hovers << h; }
    void setFailureHandler(std::function<void(const QString&)> handler) override {
        failure = std::move(handler);
    }

    // What the test sets.
    QSize frameSize{1280, 720};
    int choice = 1;
    QRect rects[kButtonCount];
    QRect captions[kButtonCount];
    Screen screenShown = Screen::Running;
    bool choiceShown = false;
    QRect previews[2];
    bool endedFlag = false;
    bool pausedFlag = false;
    bool supported = true;
    bool recording = true;
    // True before the first startCapture, so a window with no run behind it has nothing to wait
    // for.
    bool finished = true;
    int pollsToFinish = 1;
    std::function<void()> onPoll;

    // What the window did.
    QStringList logFolders;
    TaskSetup setup;
    int setups = 0, openings = 0, starts = 0, stops = 0, polls = 0, finishes = 0, prints = 0,
        endedClears = 0;
    bool stopRequested = false;
    QSize announced;
    QSize screen{800, 600};  // the offscreen platform's screen
    QByteArray runId;
    WebServiceClient* service = nullptr;
    WindowDisplay* display = nullptr;
    QList<int> selected;
    QList<Hover> hovers;
    // Empty until the window sets a handler; a test calls it to play a failure, and calling it
    // while empty would throw.
    std::function<void(const QString&)> failure;
};
