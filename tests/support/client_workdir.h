#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QTemporaryDir>

// A working folder for the client in a temporary folder: the shipped
// settings and texts, with options.cfg pointed at a test service, and plain
// pictures for the icons and the chooser's tiles. Each picture has a colour
// of its own (pictureColour), so a test can tell from a pixel which one is
// shown.
class ClientWorkdir {
public:
    // `serviceUrl` goes into SERVICE_URL.
    explicit ClientWorkdir(const QByteArray& serviceUrl = "http://127.0.0.1:9");

    bool valid() const { return ok_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    // Replaces options.cfg with the shipped one whose lines `changes` (full
    // "KEY=value" lines) replace the lines of the same keys; a line "KEY="
    // followed by nothing but "!" ("KEY=!") removes the key.
    void setOptions(const QList<QByteArray>& changes);
    void write(const QString& name, const QByteArray& content);
    void remove(const QString& name);

    // The plain (or highlighted) picture of a chooser tile's code.
    static QColor pictureColour(int code, bool highlighted);

private:
    QTemporaryDir dir_;
    QByteArray serviceUrl_;
    bool ok_ = false;
};
