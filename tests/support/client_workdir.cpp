/*
 * Builds a client's working folder inside a temporary one. The constructor copies the template
 * texts, has setOptions write options.cfg and then draws one-colour pictures for icons and tiles.
 * Folder creation, file writes and picture saves feed ok_, so one failure keeps valid() false from
 * then on.
 */
#include "tests/support/client_workdir.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace {

QByteArray readTemplate(const char* name) {
    QFile file(QDir(QStringLiteral(ORVEL_WORKDIR_TEMPLATE)).filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The position in this list decides a code's colour in pictureColour.
const int kCodes[] = {0, 1000003, 3, 1, 1000004, 5, 1000007, 4, 1000008};

}  // namespace

ClientWorkdir::ClientWorkdir(const QByteArray& serviceUrl) : serviceUrl_(serviceUrl) {
    if (!dir_.isValid())
        return;
    QDir root(dir_.path());
    ok_ = root.mkpath(QStringLiteral("texts")) && root.mkpath(QStringLiteral("images"));
    for (const char* name : {"texts/en.txt", "texts/target.txt", "version.txt"})
        write(QString::fromLatin1(name), readTemplate(name));
    setOptions({});
    for (const char* icon : {"print", "stat", "save"}) {
        QImage image(40, 40, QImage::Format_RGB888);
        image.fill(QColor(200, 200, 200));
        // The save stands before `&& ok_`, so an earlier failure does not stop later pictures from
        // being written.
        ok_ = image.save(filePath(QStringLiteral("images/%1.png").arg(icon))) && ok_;
    }
    for (int code : kCodes)
        for (bool highlighted : {false, true}) {
            QImage image(228, 127, QImage::Format_RGB888);
            image.fill(pictureColour(code, highlighted));
            const QString name = highlighted ? QStringLiteral("images/task_%1_a.jpg").arg(code)
                                             : QStringLiteral("images/task_%1.jpg").arg(code);
            ok_ = image.save(filePath(name), "JPG", 100) && ok_;
        }
}

QColor ClientWorkdir::pictureColour(int code, bool highlighted) {
    // Far apart for every code, so JPEG's small shifts never blur two.
    int index = 0;
    for (int i = 0; i < 9; ++i)
        if (kCodes[i] == code)
            index = i;
    // Red encodes the code and the other two channels the highlight. Code 3 has index 2, so red is
    // 20 + 50 = 70: (70, 30, 220) plain, (70, 230, 40) highlighted. A code not in the list gets
    // the colour of index 0.
    return QColor(20 + 25 * index, highlighted ? 230 : 30, highlighted ? 40 : 220);
}

void ClientWorkdir::setOptions(const QList<QByteArray>& changes) {
    // Starts from the template each time, so changes from an earlier call do not carry over.
    QList<QByteArray> lines = readTemplate("options.cfg").split('\n');
    QList<QByteArray> all = changes;
    // Goes first, so a SERVICE_URL among the changes is applied later and wins.
    all.prepend("SERVICE_URL=" + serviceUrl_);
    for (const QByteArray& change : all) {
        // The key keeps its '=', so "A=" does not match a line such as "AB=1".
        const QByteArray key = change.left(change.indexOf('=') + 1);
        bool replaced = false;
        for (QByteArray& line : lines)
            if (line.startsWith(key)) {
                // A removed key leaves an empty line behind.
                line = change == key + '!' ? QByteArray() : change;
                replaced = true;
            }
        if (!replaced && change != key + '!')
            lines.append(change);
    }
    write(QStringLiteral("options.cfg"), lines.join('\n') + '\n');
}

void ClientWorkdir::write(const QString& name, const QByteArray& content) {
    QFile file(filePath(name));
    ok_ = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
          file.write(content) == content.size() && ok_;
}

void ClientWorkdir::remove(const QString& name) { QFile::remove(filePath(name)); }
