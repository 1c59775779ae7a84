#pragma once

#include "tray/shell/echo_server.h"

#include <QQueue>
#include <QWidget>

class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The log window: owns the launch bridge's server, shows its lines one per
// second and keeps the launch requests taken for the main window, each with
// its own fields, until the main window starts their clients.
class Log : public QWidget {
    Q_OBJECT
public:
    explicit Log(const EchoServerSettings& settings, QWidget* parent = nullptr);
    ~Log() override;

    // True once per request taken from the server, oldest first; the getters
    // below then give that request's fields.
    bool takeRunRequest();
    void addText(const QString& text);

    QString taskName() const { return fields_.taskName; }
    QString taskId() const { return fields_.taskId; }
    QString clientId() const { return fields_.clientId; }
    QString clientName() const { return fields_.clientName; }

    EchoServer* server() const { return server_; }
    QString text() const;

    // Without a notification area this window stands in for the tray icon:
    // an ordinary window with `menu` in its menu bar, minimised instead of
    // hidden when it is closed, so that the menu stays within reach.
    void showInPlaceOfTray(QMenu* menu);

public slots:
    void timer_overflow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void leave();

    QPlainTextEdit* view_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    bool inPlaceOfTray_ = false;
    EchoServer* server_ = nullptr;
    QTimer* timer_ = nullptr;
    QQueue<LaunchRequest> pending_;
    LaunchRequest fields_;
};
