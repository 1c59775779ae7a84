#pragma once

#include "client/core/key_value_file.h"
#include "client/core/result_summary.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>

class QPrinter;

// The printed result sheet: a small HTML page of the run's results, printed
// as a rich-text document on the printer the trainee picks in the print
// dialog (which can also print to a PDF file).
class PrintInterface : public QObject {
    Q_OBJECT
public:
    explicit PrintInterface(QObject* parent = nullptr);
    ~PrintInterface() override;

    // The texts are referenced and must outlive the object; the name is
    // copied.
    void setData(const KeyValueFile& texts, int taskType, const QByteArray& userName);

    // Builds the sheet, lets the trainee choose a printer and prints. True
    // when the sheet was handed to the printer; false when the dialog was
    // cancelled or printing failed, which is reported to the trainee.
    bool printResults(const ResultSummary& summary);

    // The page of a run on `today`. Every text from outside (language texts,
    // the trainee's name) is escaped.
    static QString sheetHtml(const KeyValueFile& texts, int taskType, const QByteArray& userName,
                             const ResultSummary& summary, const QDate& today);
    // Prints `html` on `printer`. False, with the reason in `error`, when the
    // printing system reports a failure.
    static bool printPage(const QString& html, QPrinter& printer, QString* error);

protected:
    // Shows the print dialog on `printer`; true when the trainee accepts it.
    virtual bool choosePrinter(QPrinter& printer);
    // Tells the trainee that the sheet did not print.
    virtual void reportFailure(const QString& message);

private:
    const KeyValueFile* texts_ = nullptr;
    int taskType_ = 0;
    QByteArray userName_;
};
