#pragma once

#include "tray/shell/client_command.h"
#include "tray/shell/tray_settings.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

class about;
class Log;
class multi_recog;
class Recog;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class StartClient;

// Said once, in the log and on standard error, when the desktop has no
// notification area and the Log window takes the tray menu instead.
inline const char* const kNoTrayNotice =
    "No notification area: the tray menu is in the Log window instead";

// What the desktop tells about drawing a see-through window.
struct DesktopFacts {
    QString platform;          // Qt's platform plugin: "xcb", "wayland", "offscreen", ...
    bool compositing = false;  // a compositing manager runs (asked on X11 only)
};

// The facts of the desktop this program runs on.
DesktopFacts currentDesktop();

// Whether the main window is shown. It is meant to be invisible: frameless and
// see-through with nothing in it. Only a compositing desktop draws it so;
// anywhere else it would be a solid black square over the other windows, so
// it stays hidden. Wayland, Windows and macOS always composite; on X11 a
// compositing manager must run; the offscreen and other plugins have no
// compositor at all.
bool showsMainWindow(const DesktopFacts& facts);

// The tray's main window: invisible itself, it owns the tray icon with its
// menu, the log window with the launch bridge, the about box and the timers
// that start the client for a launch request and clean up old client logs.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const TraySettings& settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    Log* logWindow() const { return log_; }
    about* aboutBox() const { return about_; }
    multi_recog* batchWindow() const { return multiRecog_; }
    Recog* recogWindow() const { return recog_; }
    QMenu* trayMenu() const { return trayMenu_; }
    // The client program a start uses: the first folder that has it.
    QString clientProgram() const;

public slots:
    void setTrayIconActions();
    void showTrayIcon();
    void setFormStyle();
    void autoRun_slot(bool checked);
    void quitApp();
    void showAbout();
    void showLog();
    void showRecog();
    void showMultiRecog();
    void timer_overflow();
    void chek_logs();
    void emptyTask();

private:
    void startClient(const ClientCommand& command);

    TraySettings settings_;
    QSystemTrayIcon* trayIcon_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QAction* autorunAction_ = nullptr;
    Log* log_ = nullptr;
    about* about_ = nullptr;
    Recog* recog_ = nullptr;
    multi_recog* multiRecog_ = nullptr;
    QTimer* clientTimer_ = nullptr;
    QTimer* logsTimer_ = nullptr;
    // Starters that may still run (each deletes itself when done); the
    // window lets them finish before it goes, so none is cut off or left over.
    QList<QPointer<StartClient>> starters_;
};
