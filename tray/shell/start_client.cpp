#include "tray/shell/start_client.h"

#include "platform/process_start.h"

#include <QDebug>

StartClient::StartClient(const QString& program, const QStringList& arguments,
                         const QString& workingFolder)
    : program_(program), arguments_(arguments), workingFolder_(workingFolder) {
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void StartClient::run() {
    QString error;
    // Nothing is reported beyond the debug output: the command line is
    // already in the log window.
    if (!platform::startProgram(program_, arguments_, workingFolder_, nullptr, &error))
        qDebug() << "Client not started:" << error;
}
