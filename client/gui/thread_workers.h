#pragma once

#include "client/gui/task_workers.h"
#include "client/threads/recog_thread.h"
#include "client/threads/video_thread.h"

#include <QObject>

#include <memory>

// The main window's workers as the program has them: the capture thread
// `Video_thread` and the recognition thread `recogThread` behind it.
class ThreadWorkers : public TaskWorkers {
public:
    // `workFolder` takes tray.mes and error.txt.
    explicit ThreadWorkers(const QString& workFolder = QStringLiteral("."));
    ~ThreadWorkers() override;

    Video_thread& capture() { return *capture_; }
    recogThread& recognition() { return *recognition_; }

    void setLogFolder(const QString& folder) override;
    void setupTask(const TaskSetup& setup) override;
    QSize openCapture(int* cameraChoice) override;
    void setFrameSize(const QSize& size) override;
    QRect buttonRect(int index) const override;
    QRect captionRect(int index) const override;
    Screen shownScreen() const override;
    ScreenLayout layout() const override;
    bool cameraChoiceRects(QRect* first, QRect* second) const override;
    void setRun(const QByteArray& runId, WebServiceClient* service) override;
    void attachWindow(WindowDisplay* display) override;
    void startCapture() override;
    void requestStop() override;
    bool waitStopped() override;
    bool recognitionFinished() const override;
    bool ended() const override;
    void clearEnded() override;
    bool paused() const override;
    void setPaused(bool paused) override;
    void requestFinish() override;
    bool cameraSupported() const override;
    bool recordingOk() const override;
    void selectCamera(int index) override;
    void printResults() override;
    void setHover(Hover hover) override;
    void setFailureHandler(std::function<void(const QString&)> handler) override;

private:
    // The recognition thread outlives the capture thread that drives it.
    std::unique_ptr<recogThread> recognition_;
    std::unique_ptr<Video_thread> capture_;
    // Failures reach the handler on the thread that made this object.
    QObject context_;
};
