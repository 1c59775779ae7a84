#pragma once

#include "client/core/key_value_file.h"
#include "client/core/task_settings.h"

#include <QByteArray>
#include <QString>

// What reading the options gives beside the settings record.
struct OptionFiles {
    // The TYPE_TASK text: the task name until the command line names one.
    QByteArray taskName;
    // texts/<LANG>.txt and texts/target.txt, kept for the program's life.
    KeyValueFile langTexts;
    KeyValueFile targetTexts;
};

// Task type of a TYPE_TASK name: the exact names of types 1, 2, 3, 5 and 6;
// anything else is 0.
int taskTypeOfName(const QByteArray& name);

// Reads options.cfg in `folder` into `settings`, checks CAMERA, SERVER_IP,
// TYPE_TASK and SERVICE_URL, and opens the language file and the target
// table. On failure returns false, leaves `settings` and `files` untouched and
// puts the text for the error box into *error. The screen size is left to the
// window, which has the screen.
bool readOptions(const QString& folder, TaskSettings& settings, OptionFiles& files, QString* error);
