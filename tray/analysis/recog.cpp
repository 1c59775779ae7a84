/*
 * Runs the client program on one video and follows it through a shared message file. startAnalysis
 * writes START and launches the client; a first timer waits for the word PROCESS, then a second
 * one polls the file for progress until END. After each poll the window writes CHEK over the file,
 * and finding CHEK still there at the next poll means the client has gone quiet. Failure, stop and
 * normal end all pass through endAnalysis, which ends the client, stops both timers and resets the
 * buttons. The report text and task number stay behind for the export.
 */
#include "tray/analysis/recog.h"

#include "client/core/key_value_file.h"
#include "client/core/tray_message.h"
#include "platform/process_end.h"
#include "platform/process_start.h"
#include "tray/analysis/batch_rules.h"
#include "tray/shell/client_command.h"
#include "tray/analysis/progress_file.h"
#include "tray/analysis/result_workbook.h"
#include "tray/analysis/video_result.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

const char* const kLanguageFile = "texts/en.txt";
// Where the client leaves the reason of a failure, in the working folder.
const char* const kClientErrorFile = "error.txt";
// More than any reason the client writes; a stray large file is cut.
constexpr qint64 kMaxErrorText = 2000;

QDateTime modifiedAt(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.lastModified() : QDateTime();
}

}  // namespace

Recog::Recog(const QString& clientProgram, const QString& workingFolder,
             const RecogTimings& timings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      clientProgram_(clientProgram),
      workingFolder_(workingFolder),
      trayFile_(QDir(workingFolder).filePath(QString::fromLatin1(kTrayMessageFileName))),
      timings_(timings) {
    resize(400, 392);
    setWindowTitle(QStringLiteral("Recognition"));
    setWindowIcon(QIcon(QStringLiteral(":/images/abc.png")));

    auto* label = new QLabel(QStringLiteral("Task number:"), this);
    label->setGeometry(30, 20, 91, 16);
    spinBox_ = new QSpinBox(this);
    spinBox_->setGeometry(130, 20, 42, 22);
    spinBox_->setRange(1, 5);
    auto* label2 = new QLabel(QStringLiteral("Source video:"), this);
    label2->setGeometry(187, 20, 91, 16);
    comboBox_ = new QComboBox(this);
    comboBox_->setGeometry(280, 20, 111, 22);
    comboBox_->setEditable(false);
    comboBox_->setMaxVisibleItems(2);
    comboBox_->addItems({QStringLiteral("Other..."), QStringLiteral("Orvel")});
    startButton_ = new QPushButton(QStringLiteral("START"), this);
    startButton_->setGeometry(160, 90, 75, 23);
    stopButton_ = new QPushButton(QStringLiteral("STOP"), this);
    stopButton_->setGeometry(160, 90, 75, 23);
    stopButton_->hide();
    progressBar_ = new QProgressBar(this);
    progressBar_->setGeometry(10, 130, 371, 23);
    progressBar_->setTextVisible(false);
    progressBar_->hide();
    plainTextEdit_ = new QPlainTextEdit(this);
    plainTextEdit_->setGeometry(10, 160, 371, 191);
    plainTextEdit_->setReadOnly(true);
    xlsxSaveButton_ = new QPushButton(QStringLiteral("Import to Xlsx"), this);
    xlsxSaveButton_->setGeometry(10, 360, 91, 23);
    xlsxSaveButton_->setEnabled(false);
    exitButton_ = new QPushButton(QStringLiteral("Exit"), this);
    exitButton_->setGeometry(310, 360, 75, 23);

    pollTimer_ = new QTimer(this);
    // The interval has to be longer than the client's pause between two writes, or a client still
    // at work is taken for a stopped one.
    pollTimer_->setInterval(timings_.pollMs);
    connect(pollTimer_, &QTimer::timeout, this, &Recog::recognitionProcess);
    startTimer_ = new QTimer(this);
    // The shorter of the two times, so that neither the check for an ended client nor the end of a
    // step comes late; at least 1 ms, since 0 would fire without pause.
    startTimer_->setInterval(qMax(1, qMin(timings_.runCheckMs, timings_.startStepMs)));
    connect(startTimer_, &QTimer::timeout, this, &Recog::clientStartStep);
    connect(startButton_, &QPushButton::clicked, this, &Recog::startRecog);
    connect(stopButton_, &QPushButton::clicked, this, &Recog::stopRecog);
    connect(xlsxSaveButton_, &QPushButton::clicked, this, &Recog::ImportXlsx);
    connect(exitButton_, &QPushButton::clicked, this, [this] {
        // ClearText comes last because stopRecog writes "STOP" into the view even when nothing was
        // running.
        hide();
        stopRecog();
        ClearText();
    });
}

Recog::~Recog() { endClient(); }

void Recog::endClient() {
    // Clearing the id afterwards makes repeated calls harmless: stop, Exit and the destructor all
    // come through here, often with no client left.
    if (clientPid_ > 0)
        platform::endProcess(clientPid_, clientProgram_, timings_.endGraceMs);
    clientPid_ = 0;
}

QString Recog::text() const { return plainTextEdit_->toPlainText(); }

void Recog::append(const QString& text) {
    plainTextEdit_->moveCursor(QTextCursor::End);
    plainTextEdit_->insertPlainText(text);
}

void Recog::ClearText() { plainTextEdit_->clear(); }

void Recog::closeEvent(QCloseEvent* event) {
    // The event is ignored after the Exit steps have run, so the window is only hidden and can be
    // shown again.
    exitButton_->click();
    event->ignore();
}

void Recog::startRecog() {
    const QString video = QFileDialog::getOpenFileName(this, QStringLiteral("Open file"), QString(),
                                                       QStringLiteral("*.mov *.avi"));
    if (!video.isEmpty())
        startAnalysis(video);
}

void Recog::startAnalysis(const QString& videoPath) {
    const int videoType = comboBox_->currentIndex();
    // Remembered for the messages and the export, so changing the spin box during or after the run
    // does not relabel the results.
    task_ = spinBox_->value();
    reportText_.clear();
    // Written before the client starts, so that a PROCESS or END left by an earlier run is not
    // taken for this one's.
    writeTrayMessageFile(trayFile_, "START", std::nullopt);

    firstPoll_ = true;
    ClearText();
    append(QStringLiteral("Starting video analysis. \n"));
    append(QStringLiteral("Analysis of the file: ") + videoPath + '\n');
    progressBar_->setValue(0);
    progressBar_->show();
    startButton_->hide();
    stopButton_->show();
    xlsxSaveButton_->setEnabled(false);

    const ClientCommand command = videoAnalysisCommand(task_, videoPath, videoType);
    bool started = false;
    if (!command.fits()) {
        append(QStringLiteral("Command line too long (%1 characters, at most %2)\n")
                   .arg(command.text.size())
                   .arg(kMaxClientCommandLine));
    } else {
        QString error;
        // Noted before the launch, so that a reason written by this client can be told from one
        // left by an earlier run.
        errorFileBefore_ = modifiedAt(errorFile());
        started = platform::startProgram(clientProgram_, command.arguments, workingFolder_,
                                         &clientPid_, &error);
        if (!started)
            append(QStringLiteral("Client not started: ") + error + '\n');
    }
    if (started) {
        waitForClientStart();
        return;
    }
    // Reached when the command line was too long or the launch failed. stopRecog then undoes the
    // button and progress bar changes made above.
    append(QStringLiteral("Failed to start the analysis procedure. \n"));
    stopRecog();
}

void Recog::waitForClientStart() {
    startStepsDone_ = 0;
    startStep_.start();
    // With no steps allowed the start counts as failed at once, and the client just launched is
    // ended again.
    if (timings_.startSteps <= 0)
        clientStarted(false);
    else
        startTimer_->start();
}

void Recog::clientStartStep() {
    // Looked at in short slices: a client that has ended will not report
    // any more, and what it left in the file is all there is.
    const bool ended = !platform::processRuns(clientPid_, clientProgram_);
    if (!ended && startStep_.elapsed() < timings_.startStepMs)
        return;
    // A step ends when its time is up or the client has ended. With a step of 1000 ms and 5 steps,
    // a silent client is given up after about 5 seconds, an ended one at the next slice.
    ++startStepsDone_;
    startStep_.start();
    // PROCESS wins even if the client has already ended; the polls then find out what became of
    // it.
    if (readProgressFile(trayFile_).word == "PROCESS")
        clientStarted(true);
    else if (ended || startStepsDone_ >= timings_.startSteps)
        clientStarted(false);
}

void Recog::clientStarted(bool started) {
    startTimer_->stop();
    if (started) {
        append(QStringLiteral("Conditions for the start of task %1 are found\n").arg(task_));
        pollTimer_->start();
        return;
    }
    append(QStringLiteral("Failed to start the analysis procedure. \n"));
    // Read before stopRecog, so the reason stands above the "STOP" line.
    const QString reason = freshErrorText();
    if (!reason.isEmpty())
        append(reason + '\n');
    stopRecog();
}

QString Recog::errorFile() const {
    return QDir(workingFolder_).filePath(QString::fromLatin1(kClientErrorFile));
}

QString Recog::freshErrorText() const {
    const QDateTime modified = modifiedAt(errorFile());
    // No file gives an invalid time. A file that did not exist before the launch differs from the
    // invalid time noted then, so it counts as fresh.
    if (!modified.isValid() || modified == errorFileBefore_)
        return QString();
    QFile file(errorFile());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray text = file.read(kMaxErrorText);
    text.replace("\r\n", "\n");
    return QString::fromLocal8Bit(text).trimmed();
}

void Recog::recognitionProcess() {
    if (firstPoll_) {
        append(QStringLiteral("Task %1 began to be analyzed. \n").arg(task_));
        firstPoll_ = false;
    }
    // An unreadable file gives an empty word and no number: the bar keeps its value and the poll
    // ends by writing CHEK as usual.
    const ProgressFile file = readProgressFile(trayFile_);
    // The same field can carry a code at the end, such as 1005, so it is held to the bar's range.
    if (file.number)
        progressBar_->setValue(qBound(0, *file.number, 100));

    if (file.word == "CHEK") {
        // Nothing was written since the last poll: the client has stopped.
        // One line says so; the plain "STOP" of a stop asked for is not added.
        endAnalysis(QStringLiteral("STOP. Error."));
        return;
    }
    if (file.word == "END") {
        pollTimer_->stop();
        progressBar_->hide();
        progressBar_->setValue(100);
        int count = 1;
        for (const QByteArray& line : file.lines) {
            appendBounded(reportText_, line);
            append(QString::fromLocal8Bit(line) + '\n');
            // The first entry is the rest of the number's own line, usually empty, so the export
            // needs at least three lines below it.
            if (count > 3)
                xlsxSaveButton_->setEnabled(true);
            ++count;
        }
        if (count < 4) {
            append(QStringLiteral("Recognition is finished. No results, sorry.\n"));
            // Values up to 1000 are not looked up. For "END 1005" there are no lines, and the text
            // stored under MESSAGE_2OBJECT is shown.
            if (file.number && *file.number > 1000)
                showErrorMessage(*file.number);
        }
        stopRecog();
        return;
    }
    // Must follow the read, as it overwrites what the client wrote. It is skipped once the run has
    // ended.
    writeTrayMessageFile(trayFile_, "CHEK", std::nullopt);
}

bool Recog::showErrorMessage(int code) {
    const QString name = QString::fromLatin1(kLanguageFile);
    const KeyValueFile texts(QDir(workingFolder_).filePath(name));
    if (!texts.loaded()) {
        // The file's name in the working folder, as the client names it.
        append(QDir::toNativeSeparators(name) + QStringLiteral(" - cann't open lang file!"));
        return false;
    }
    const char* key = failureMessageKey(code);
    // A failure without a key, such as 4007, and a code outside the table both fall back to the
    // bare number.
    append(key ? QString::fromUtf8(texts.text(key)) + '\n'
               : QStringLiteral("Error code %1\n").arg(code));
    return true;
}

void Recog::stopRecog() { endAnalysis(QStringLiteral("STOP")); }

void Recog::endAnalysis(const QString& line) {
    // Only the client this window started, by its process id: a training run
    // of the same program, started from the web page, goes on.
    startTimer_->stop();
    // The client is ended before the window offers START again, so a new run does not share the
    // message file with the old client.
    endClient();
    pollTimer_->stop();
    progressBar_->hide();
    progressBar_->setValue(0);
    append(line);
    startButton_->show();
    stopButton_->hide();
}

void Recog::ImportXlsx() {
    const QString fileName = QFileDialog::getSaveFileName(
        this, QStringLiteral("Import file"), makeResultFileName(), QStringLiteral("*.xlsx"));
    if (!fileName.isEmpty())
        exportTo(fileName);
}

bool Recog::exportTo(const QString& fileName) {
    ResultWorkbook workbook;
    // A single result, so it goes to row 1 with its header, under the task number the run was
    // started with.
    workbook.writeResult(task_, 1, true, reportText_);
    QString error;
    if (workbook.save(fileName, &error))
        return true;
    // On a line of its own: the view may end with "STOP".
    const QString line = QStringLiteral("Cannot save the workbook ") + fileName +
                         QStringLiteral(": ") + error + '\n';
    // A break is put in front only when the view holds text that does not already end with one.
    append(text().endsWith('\n') || text().isEmpty() ? line : '\n' + line);
    return false;
}
