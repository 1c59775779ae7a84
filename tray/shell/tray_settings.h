#pragma once

#include "tray/shell/echo_server.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// Everything the tray's main window is configured with; the program fills it
// from its working folder and the user's folders.
struct TraySettings {
    EchoServerSettings server;
    QString siteName;
    QUrl siteUrl;
    // Folders searched for the client program, in order.
    QStringList clientFolders;
    // The per-user folder that holds the client's log folders.
    QString logBaseFolder;
    // What autostart runs: the tray program and its first argument.
    QString programPath;
    QString programFolder;
    QString versionFile = QStringLiteral("version.txt");
    // Absolute path of the engine library that the batch workers load.
    QString engineLibrary;
};

// The tray's settings for the working folder `workingFolder`, the tray program
// being `programPath`.
TraySettings loadTraySettings(const QString& workingFolder, const QString& programPath);

// Name of the autostart entry.
inline const char* const kAutostartName = "DedIradEziv";
