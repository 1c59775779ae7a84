/*
 * Builds, writes, reads and removes the desktop entry that starts a program at login. Writing
 * turns the program and its arguments into one Exec line, quoted token by token first and escaped
 * as a whole afterwards, and replaces the entry in one step. Reading hands the Exec text back
 * undecoded, so it has the form that desktopExecValue produces.
 */
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace platform {

namespace {

QString quoteExecArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // Inside double quotes these four characters keep a special meaning, so a backslash goes
        // before each: a$b becomes "a\$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// The general string escapes of a desktop entry apply before Exec unquoting,
// so every backslash of the quoted form is written twice.
QString escapeStringValue(const QString& value) {
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': escaped += QLatin1String("\\\\"); break;
        case '\n': escaped += QLatin1String("\\n"); break;
        case '\t': escaped += QLatin1String("\\t"); break;
        case '\r': escaped += QLatin1String("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace

QString autostartFolder() {
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart");
}

QString autostartFilePath(const QString& entryName) {
    return autostartFolder() + '/' + entryName + QStringLiteral(".desktop");
}

QString desktopExecValue(const QString& program, const QStringList& arguments) {
    QStringList tokens;
    tokens << quoteExecArgument(program);
    for (const QString& argument : arguments)
        tokens << quoteExecArgument(argument);
    QString exec = tokens.join(' ');
    // A lone % would start a field code.
    exec.replace('%', QLatin1String("%%"));
    // Escaping comes last so that it also doubles the backslashes that quoting added: an argument
    // a$b ends up as "a\\$b" in the file.
    return escapeStringValue(exec);
}

bool writeAutostart(const QString& entryName, const QString& displayName, const QString& program,
                    const QStringList& arguments, QString* error) {
    const QString path = autostartFilePath(entryName);
    if (!QDir().mkpath(autostartFolder())) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(autostartFolder());
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place of the old one in commit(), so a
    // failed write leaves an existing entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << escapeStringValue(displayName) << '\n'
        << "Exec=" << desktopExecValue(program, arguments) << '\n'
        << "X-GNOME-Autostart-enabled=true\n";
    // The stream has a buffer of its own, which must reach the file before commit() closes it.
    out.flush();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool removeAutostart(const QString& entryName) {
    const QString path = autostartFilePath(entryName);
    return QFile::remove(path) || !QFile::exists(path);
}

QString autostartExec(const QString& entryName) {
    QFile file(autostartFilePath(entryName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        if (line.endsWith('\n'))
            line.chop(1);
        // The first Exec line wins; its text comes back with quotes and escapes still in place.
        if (line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return QString();
}

}  // namespace platform
