#pragma once

#include "tray/echo_server.h"

#include <QWidget>

class QPlainTextEdit;
class QTimer;

// The log window: owns the launch bridge's server, shows its lines one per
// second and keeps the last launch request for the main window.
class Log : public QWidget {
    Q_OBJECT
public:
    explicit Log(const EchoServerSettings& settings, QWidget* parent = nullptr);
    ~Log() override;

    // True once per request taken from the server; clears it.
    bool takeRunRequest();
    void addText(const QString& text);

    QString taskName() const { return fields_.taskName; }
    QString taskId() const { return fields_.taskId; }
    QString clientId() const { return fields_.clientId; }
    QString clientName() const { return fields_.clientName; }

    EchoServer* server() const { return server_; }
    QString text() const;

public slots:
    void timer_overflow();

private:
    QPlainTextEdit* view_ = nullptr;
    EchoServer* server_ = nullptr;
    QTimer* timer_ = nullptr;
    bool runRequested_ = false;
    LaunchRequest fields_;
};
