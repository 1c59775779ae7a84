#pragma once

#include "client/core/key_value_file.h"
#include "client/core/task_settings.h"
#include "client/gui/screen_layout.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <functional>

class WebServiceClient;
class WindowDisplay;

// What the main window asks of the capture thread and the recognition thread
// behind it: the task set-up before a run, starting and stopping runs, and
// the single-byte flags of the run that the window sets and polls. Each call
// is made on the GUI thread; the flags may change under it at any time.
class TaskWorkers {
public:
    // Button rectangles, as the capture thread draws them.
    enum Button {
        Cancel = 0,
        Exit = 1,
        PrintIcon = 2,
        StopAndSave = 3,
        SaveIcon = 4,
        FirstCamera = 5,
        SecondCamera = 6,
        OnceMore = 7,
        StatisticsIcon = 8,
        Pause = 9,
        Continue = 10,
        Finish = 11,
        Resume = 12,  // the pause screen's, on the frame
    };
    static constexpr int kButtonCount = 13;
    enum class Hover { None, Pause, Finish, Cancel };
    // The screen the capture thread shows.
    enum class Screen { None, Running, Result, Error, Practice, Pause, CameraChoice };

    struct TaskSetup {
        TaskSettings settings;
        // "Timetarget" and "Number_of_points" for the recognition thread.
        int timeTarget = 0;
        int points = 0;
        const KeyValueFile* langTexts = nullptr;
        const KeyValueFile* targetTexts = nullptr;
        std::array<QImage, 3> icons;  // print, statistics, save
        QJsonObject target;
        QJsonArray statistics;
        QJsonObject endInfo;
        // Said by the information line while no failure is (the service did
        // not answer the start-up); empty for nothing.
        QByteArray serviceNotice;
    };

    virtual ~TaskWorkers() = default;

    // The run's log folder, ending in a separator; for every run after it.
    virtual void setLogFolder(const QString& folder) = 0;
    virtual void setupTask(const TaskSetup& setup) = 0;
    // Opens the source; the frames' size, or an empty size when none opened.
    // `cameraChoice` becomes 2 while two cameras wait for a pick, else 1.
    virtual QSize openCapture(int* cameraChoice) = 0;
    virtual void setFrameSize(const QSize& size) = 0;
    virtual QRect buttonRect(int index) const = 0;
    // The caption of a button that the pause, error and practice screens
    // draw on the frame (Cancel, StopAndSave, Resume), where it shows, in
    // frame coordinates; empty for the others.
    virtual QRect captionRect(int index) const = 0;
    virtual Screen shownScreen() const = 0;
    // Where the canvas and the frame in it lie on the screen, as drawn.
    virtual ScreenLayout layout() const = 0;
    // The camera previews where they are drawn, while the choice is up.
    virtual bool cameraChoiceRects(QRect* first, QRect* second) const = 0;
    virtual void setRun(const QByteArray& runId, WebServiceClient* service) = 0;
    virtual void attachWindow(WindowDisplay* display) = 0;

    virtual void startCapture() = 0;
    virtual void requestStop() = 0;
    // Sleeps 100 ms, then tells whether the capture thread has finished.
    virtual bool waitStopped() = 0;
    virtual bool recognitionFinished() const = 0;

    virtual bool ended() const = 0;
    virtual void clearEnded() = 0;
    virtual bool paused() const = 0;
    virtual void setPaused(bool paused) = 0;
    // The finish button: the capture thread's request and the recognition
    // thread's mark for its next record.
    virtual void requestFinish() = 0;
    virtual bool cameraSupported() const = 0;
    virtual bool recordingOk() const = 0;
    virtual void selectCamera(int index) = 0;
    virtual void printResults() = 0;
    virtual void setHover(Hover hover) = 0;

    // A failure the capture thread raises ("No connection to the server..."),
    // delivered on the GUI thread. Set once; later runs keep it.
    virtual void setFailureHandler(std::function<void(const QString&)> handler) = 0;
};
