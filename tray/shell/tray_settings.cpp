#include "tray/shell/tray_settings.h"

#include "client/core/key_value_file.h"
#include "client/core/task_settings.h"
#include "platform/user_paths.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

TraySettings loadTraySettings(const QString& workingFolder, const QString& programPath) {
    const QDir folder(workingFolder);
    const KeyValueFile options(folder.filePath(QStringLiteral("options.cfg")));
    TraySettings settings;

    // The service's site is the root page of the client's service address.
    QByteArray service = options.text("SERVICE_URL");
    if (service.isEmpty())
        service = kDefaultServiceUrl;
    settings.siteName = QStringLiteral("Orvel.Zeth");
    settings.siteUrl = QUrl(QString::fromUtf8(service) + '/');

    const QByteArray address = options.text("TRAY_WS_ADDRESS");
    if (!address.isEmpty() && !settings.server.address.setAddress(QString::fromUtf8(address))) {
        qWarning() << "TRAY_WS_ADDRESS is no address, listening on"
                   << settings.server.address.toString();
        settings.server.address = QHostAddress(QHostAddress::LocalHost);
    }
    const QByteArray port = options.text("TRAY_WS_PORT");
    bool portOk = false;
    const uint portValue = port.toUInt(&portOk);
    if (!port.isEmpty() && portOk && portValue <= 65535)
        settings.server.port = static_cast<quint16>(portValue);
    else if (!port.isEmpty())
        qWarning() << "TRAY_WS_PORT is no port, listening on" << settings.server.port;
    // Without the setting only the service's own site may connect from a
    // browser; an empty value lets no browser page connect.
    QByteArray origins;
    if (options.value("TRAY_WS_ORIGINS", &origins))
        settings.server.allowedOrigins = QString::fromUtf8(origins).split(' ', Qt::SkipEmptyParts);
    else
        settings.server.allowedOrigins = QStringList{settings.siteUrl.toString()};

    settings.programPath = QFileInfo(programPath).absoluteFilePath();
    settings.programFolder = QFileInfo(programPath).absolutePath();
    // The client is looked for beside the tray first, then in the working folder.
    settings.clientFolders = QStringList{settings.programFolder, folder.absolutePath()};
    settings.logBaseFolder = platform::userFolder();
    settings.versionFile = folder.absoluteFilePath(QStringLiteral("version.txt"));
    settings.engineLibrary =
        QDir(settings.programFolder).absoluteFilePath(QStringLiteral(VISIONCORE_FILE_NAME));
    return settings;
}
