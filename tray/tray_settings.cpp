#include "tray/tray_settings.h"

#include <QDir>
#include <QFileInfo>

TraySettings loadTraySettings(const QString& workingFolder, const QString& programPath) {
    TraySettings settings;
    settings.siteName = QStringLiteral("Orvel.Zeth");
    settings.siteUrl = QUrl(QStringLiteral("http://orvel-zeth.example/"));
    settings.server.allowedOrigins = QStringList{settings.siteUrl.toString()};
    settings.programPath = QFileInfo(programPath).absoluteFilePath();
    settings.programFolder = QFileInfo(programPath).absolutePath();
    settings.clientFolders = QStringList{settings.programFolder, QDir(workingFolder).absolutePath()};
    settings.versionFile = QDir(workingFolder).absoluteFilePath(QStringLiteral("version.txt"));
    return settings;
}
