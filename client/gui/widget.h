#pragma once

#include "client/core/command_line.h"
#include "client/core/key_value_file.h"
#include "client/core/task_settings.h"
#include "client/core/web_service_client.h"
#include "client/gui/offline_gui.h"
#include "client/gui/screen_layout.h"
#include "client/gui/task_workers.h"
#include "client/gui/user_dialogs.h"
#include "client/gui/window_display.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

// What the main window works with beside its launch values; the program
// takes the defaults, tests put in their own folder, dialogs and waits.
struct WidgetEnvironment {
    // The working folder shared with the tray: options, texts, images.
    QString folder = QStringLiteral(".");
    // Not owned; null for the real boxes.
    UserDialogs* dialogs = nullptr;
    // Longest wait for one answer of the service.
    qint64 serviceWait = Network::RequestSender::kDefaultMaxWaitTime;
    // Pause between a click in the offline chooser and the choice.
    int chooserDelay = 1000;
    // Makes the capture and recognition threads; without them no capture
    // opens and the task cannot begin.
    std::function<std::unique_ptr<TaskWorkers>()> makeWorkers;
};

// The client's main window: a frameless, topmost window over the whole
// primary screen into which the capture thread draws. Its constructor runs
// the whole start-up: settings, icons, log folder, launch values, then the
// offline chooser or the online start with the service, which ends by
// beginning the task. quitRequested() tells main that the start-up failed.
class Widget : public QWidget {
    Q_OBJECT

public:
    // `arguments` are the program's own, untouched (the program path first).
    explicit Widget(const QStringList& arguments, const WidgetEnvironment& environment = {},
                    QWidget* parent = nullptr);
    ~Widget() override;

    bool quitRequested() const { return quitRequested_; }
    const QString& logFolder() const { return logFolder_; }
    const TaskSettings& settings() const { return settings_; }
    const LaunchValues& launch() const { return launch_; }
    int taskCode() const { return taskCode_; }
    const QByteArray& runId() const { return runId_; }
    const QJsonObject& target() const { return target_; }
    const QJsonArray& statistics() const { return statistics_; }
    const QJsonObject& endInfo() const { return endInfo_; }
    int cameraChoice() const { return cameraChoice_; }
    OfflineGUI* offlineChooser() const { return chooser_.data(); }
    // The layout the capture thread draws with; hit tests use the same.
    ScreenLayout layout() const {
        return workers_ ? workers_->layout() : ScreenLayout{screenSize(), frameSize_};
    }
    TaskWorkers* workers() const { return workers_.get(); }
    WindowDisplay* display() { return &display_; }
    bool processing() const { return taskTimer_.isActive(); }

    // "%s-%s_001" with today's date as yyyyMMdd and `name` with its white
    // space folded: a run between other characters becomes one "_", white
    // space at the end goes, and one white-space character at the start goes.
    static QString makeFileBaseName(const QString& name);

signals:
    void exit();
    void pauseHover();
    void finishHover();
    void cancelHover();
    void noHover();

public slots:
    void startProcessing();
    void stopProcessing();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void Timer_offline_events();
    void Timer_events();

private:
    bool readOptions();
    bool loadIcons();
    void createLogFolder();
    bool checkVersion();
    void startOffline();
    void startOnline();
    void beginTask();
    void centerOnScreen();
    void saveResults();
    void onceMore();
    // Waits in 100 ms polls until the capture thread, and with `recognition`
    // the recognition thread too, have finished.
    void waitForWorkers(bool recognition);
    QRect button(int index) const;
    // On a button that a screen draws on the frame: its box or its caption.
    bool onDrawnButton(int index, const QPoint& inFrame) const;
    // Notes in the window and the run's log that the start-up's calls had no
    // answer; the run goes on without them.
    void noteUnansweredService();
    // Shows the box, marks the start-up as failed and, once the event loop
    // runs (a task begun from the chooser), ends the program.
    void failStartUp(const QString& text);
    QSize screenSize() const;
    int clientNumber() const;

    WidgetEnvironment environment_;
    UnattendedDialogs unattended_;
    UserDialogs realDialogs_;
    UserDialogs* dialogs_;

    TaskSettings settings_;
    KeyValueFile langTexts_;
    KeyValueFile targetTexts_;
    std::unique_ptr<WebServiceClient> web_;
    std::unique_ptr<TaskWorkers> workers_;
    WindowDisplay display_{this};
    QByteArray optionsTaskName_;
    LaunchValues launch_;
    QJsonObject target_;
    QJsonObject endInfo_;
    QJsonArray statistics_;
    QPointer<OfflineGUI> chooser_;
    std::array<QImage, 3> icons_;
    QTimer taskTimer_;
    QTimer offlineTimer_;
    std::array<QRect, TaskWorkers::kButtonCount> buttonRects_;
    // The captions of the buttons drawn on the frame, where they show.
    std::array<QRect, TaskWorkers::kButtonCount> captionRects_;
    // The start-up's calls found no service: said in the window and the log.
    QByteArray serviceNotice_;
    QString logFolder_;
    QByteArray runId_;
    bool quitRequested_ = false;
    bool eventLoopRuns_ = false;
    bool timerConnected_ = false;
    int cameraChoice_ = 1;
    int taskCode_ = 0;
    QSize frameSize_;
};
