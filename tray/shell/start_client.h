#pragma once

#include <QStringList>
#include <QThread>

// Starts the client process on a short-lived thread of its own, so that the
// GUI thread never waits for the process creation. Deletes itself when done.
class StartClient : public QThread {
    Q_OBJECT
public:
    StartClient(const QString& program, const QStringList& arguments, const QString& workingFolder);

protected:
    void run() override;

private:
    const QString program_;
    const QStringList arguments_;
    const QString workingFolder_;
};
