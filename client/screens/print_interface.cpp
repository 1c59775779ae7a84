/*
 * Turns a run's result into an HTML sheet and prints it. setData() has to come before
 * printResults(), which builds the page with sheetHtml(), lets the user pick a printer and hands
 * both to printPage(). Only a failed print reaches reportFailure(); a cancelled dialog ends
 * quietly. sheetHtml() and printPage() work from their arguments alone, so a page can be built or
 * printed without the dialogs.
 */
#include "client/screens/print_interface.h"

#include "client/screens/screen_text.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include <memory>

namespace {

// Every language text takes its text into a 256-character buffer.
constexpr int kTextRoom = 256;

// Collects the page piece by piece; the calls return the sheet so that they can be chained.
// Language texts are escaped on the way in, but add() takes its piece as markup, so a caller must
// escape any outside text itself, as sheetHtml() does with the user's name.
class Sheet {
public:
    explicit Sheet(const KeyValueFile& texts) : texts_(texts) {}

    // The text of `key`, escaped for the page.
    QString text(const QByteArray& key) const {
        return QString::fromUtf8(texts_.text(key, kTextRoom)).toHtmlEscaped();
    }
    Sheet& add(const QString& piece) {
        page_ += piece;
        return *this;
    }
    Sheet& key(const QByteArray& k) { return add(text(k)); }

    // A table with a LEFT and a RIGHT column, or one column of values.
    void beginTable(bool twoHands) {
        // The table is left with an open cell, which the first row's label fills. With two hands,
        // that first cell stays empty as the corner above the labels, and a heading line comes
        // before the open cell.
        add(QStringLiteral("<table><tr><td>"));
        if (twoHands)
            add(QStringLiteral("</td><td>"))
                .key("LEFT")
                .add(QStringLiteral("</td><td>"))
                .key("RIGHT")
                .add(QStringLiteral("</td></tr><tr><td>"));
        firstRow_ = true;
    }
    // A row closes the one before it and leaves its own last cell open for the next row or
    // endTable(). The first row skips the closing step because beginTable() has just opened its
    // cell. A null `right` leaves the third cell out, whereas an empty but non-null string still
    // makes one.
    void row(const char* label, const QString& left, const QString& right = QString()) {
        if (!firstRow_)
            add(QStringLiteral("</td></tr><tr><td>"));
        firstRow_ = false;
        key(label).add(QStringLiteral("</td><td>")).add(left);
        if (!right.isNull())
            add(QStringLiteral("</td><td>")).add(right);
    }
    // The sheet has always closed its tables with this tag.
    void endTable() { add(QStringLiteral("</td></tr><table>")); }

    const QString& page() const { return page_; }

private:
    const KeyValueFile& texts_;
    QString page_;
    bool firstRow_ = true;
};

QString integer(int value) { return QString::number(value); }
QString tenths(float value) { return printfNumber("%.1f", value); }
QString percent(int value) { return QString::number(value) + QLatin1Char('%'); }

// Expects a table begun for two hands. Paths are whole numbers, speeds have one decimal.
void handRows(Sheet& sheet, const ResultSummary& s) {
    sheet.row("PATH", integer(s.leftPath), integer(s.rightPath));
    sheet.row("SPEED", tenths(s.leftSpeed), tenths(s.rightSpeed));
    sheet.row("MAXSPEED", tenths(s.leftMaxSpeed), tenths(s.rightMaxSpeed));
}

}  // namespace

PrintInterface::PrintInterface(QObject* parent) : QObject(parent) {}

PrintInterface::~PrintInterface() = default;

// The texts are kept by address, so they must live for as long as results may be printed. The name
// is copied and cut to 255 bytes.
void PrintInterface::setData(const KeyValueFile& texts, int taskType, const QByteArray& userName) {
    texts_ = &texts;
    taskType_ = taskType;
    userName_ = userName.left(kTextRoom - 1);
}

QString PrintInterface::sheetHtml(const KeyValueFile& texts, int taskType,
                                  const QByteArray& userName, const ResultSummary& s,
                                  const QDate& today) {
    Sheet sheet(texts);
    sheet.add(QStringLiteral("<style type=\"text/css\"> table{"))
        .add(QStringLiteral("border-width: 1; "))
        .add(QStringLiteral("border-style: solid; "))
        .add(QStringLiteral("border-color: #000000; "))
        .add(QStringLiteral("} "))
        .add(QStringLiteral("td{ "))
        .add(QStringLiteral("padding: 12; "))
        .add(QStringLiteral("} </style>"));

    // The task number is appended to the heading keys: task 2 looks up COURSE2, CATEGORIES2 and
    // NAME_TASK2.
    const QByteArray type = QByteArray::number(taskType);
    sheet.add(QStringLiteral("<html><body><h3>"))
        .key("COURSE" + type)
        .add(QStringLiteral("; "))
        .key("CATEGORIES" + type)
        .add(QStringLiteral("; "))
        .key("NAME_TASK" + type)
        .add(QStringLiteral("<br>"));
    // The name came over the command line in the local 8-bit code page.
    sheet.key("USER")
        .add(QString::fromLocal8Bit(userName.left(kTextRoom - 1)).toHtmlEscaped())
        .add(QStringLiteral("<br>"));
    // The bold text opened here is closed by the last line before the table in cases 1 to 3. A
    // value added to one of them belongs before that line.
    sheet.add(today.toString(QStringLiteral("dd.MM.yyyy"))).add(QStringLiteral("<br><br><b>"));
    sheet.key("POINTS").add(QStringLiteral(": %1<br>").arg(s.points));
    sheet.key("Time").add(QStringLiteral(": %1<br>").arg(s.seconds));

    // The tasks differ in their extra values and table rows. Any other number adds nothing to the
    // heading, points and time.
    switch (taskType) {
    case 1:
        sheet.key("Precision").add(QStringLiteral(": %1<br>").arg(s.precisionPercent));
        sheet.key("DROPPED").add(QStringLiteral(": %1<br>").arg(s.falls));
        sheet.key("PENALTY").add(QStringLiteral(": %1</b><br><br>").arg(s.penalties));
        sheet.beginTable(true);
        handRows(sheet, s);
        sheet.row("Ambidexterity", percent(s.leftPathShare), percent(s.rightPathShare));
        sheet.endTable();
        break;
    case 2:
        sheet.key("Precision").add(QStringLiteral(": %1</b><br><br>").arg(s.precisionPercent));
        sheet.beginTable(true);
        handRows(sheet, s);
        sheet.row("SCISSORS", percent(s.scissorsPercent), percent(s.otherHandPercent));
        sheet.row("Ambidexterity", percent(s.leftPathShare), percent(s.rightPathShare));
        sheet.endTable();
        break;
    case 3: {
        sheet.key("Precision").add(QStringLiteral(": %1</b><br><br>").arg(tenths(s.placement)));
        // The knot pusher's hand only.
        const bool right = s.rightHandPushes;
        // One column of values: the rows below pass no right-hand value, so row() writes two cells
        // each.
        sheet.beginTable(false);
        sheet.row("PATH", integer(right ? s.rightPath : s.leftPath));
        sheet.row("SPEED", tenths(right ? s.rightSpeed : s.leftSpeed));
        sheet.row("MAXSPEED", tenths(right ? s.rightMaxSpeed : s.leftMaxSpeed));
        sheet.endTable();
        break;
    }
    default: break;
    }
    sheet.add(QStringLiteral("</h3></html>"));
    return sheet.page();
}

// Returns false with the reason in `error`, which may be null. On success `error` is left as it
// was.
bool PrintInterface::printPage(const QString& html, QPrinter& printer, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!printer.isValid())
        return fail(QStringLiteral("no printer is available"));
    QTextDocument document;
    document.setHtml(html);
    document.print(&printer);
    // QTextDocument::print() returns nothing, so the outcome has to be read from the printer
    // afterwards.
    const QPrinter::PrinterState state = printer.printerState();
    if (state == QPrinter::Error || state == QPrinter::Aborted)
        return fail(QStringLiteral("the printer \"%1\" reported an error")
                        .arg(printer.outputFileName().isEmpty() ? printer.printerName()
                                                                : printer.outputFileName()));
    // For a PDF the file itself is checked as well. QFileInfo gives size 0 for a missing file, so
    // this catches both a file that was never created and one left empty.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
        QFileInfo(printer.outputFileName()).size() <= 0)
        return fail(
            QStringLiteral("the file \"%1\" could not be written").arg(printer.outputFileName()));
    return true;
}

// False can mean that setData() was not called, that the user cancelled or that printing failed;
// only the last shows a message.
bool PrintInterface::printResults(const ResultSummary& summary) {
    if (!texts_)
        return false;
    // Built before the dialog opens, so the sheet carries the date of the request even if the
    // dialog stays open past midnight.
    const QString page = sheetHtml(*texts_, taskType_, userName_, summary, QDate::currentDate());
    QPrinter printer(QPrinter::ScreenResolution);
    if (!choosePrinter(printer))
        return false;
    QString error;
    if (printPage(page, printer, &error))
        return true;
    // The language file's wording is preferred, with an English sentence when it has none. The
    // technical reason follows on a second line, untranslated.
    QString message = QString::fromUtf8(texts_->text("PRINT_FAILED", kTextRoom));
    if (message.isEmpty())
        message = QStringLiteral("The result sheet was not printed.");
    reportFailure(message + QLatin1Char('\n') + error);
    return false;
}

// The dialog works on the caller's printer, so the user's choice and settings are in `printer` on
// return. Anything but acceptance counts as cancelling.
bool PrintInterface::choosePrinter(QPrinter& printer) {
    // The client's window stays on top of others; so must its dialogs.
    auto dialog = std::make_unique<QPrintDialog>(&printer);
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    return dialog->exec() == QDialog::Accepted;
}

// Blocks until the user closes the box, so printResults() returns only after that.
void PrintInterface::reportFailure(const QString& message) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), message, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}
