#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

// How long the single-video window waits for the client and how often it
// looks at tray.mes.
struct RecogTimings {
    int startStepMs = 1000;  // the first "PROCESS" is looked for this often
    int startSteps = 15;     // ... and this many times
    int runCheckMs = 50;     // whether the started client still runs, while it starts
    int pollMs = 4000;
    int endGraceMs = 1000;  // from TERM to KILL when the client is ended
};

// The single-video window: lets the client analyse one video without a
// window, follows its progress through tray.mes, shows the report, ends the
// client and exports the report into a result workbook.
class Recog : public QWidget {
    Q_OBJECT
public:
    // `clientProgram`: absolute path of the client; `workingFolder`: the
    // folder the tray shares with it (tray.mes, texts/en.txt).
    Recog(const QString& clientProgram, const QString& workingFolder,
          const RecogTimings& timings = RecogTimings(), QWidget* parent = nullptr);
    // Ends the client of an analysis still being followed.
    ~Recog() override;

    // The start after the open dialog.
    void startAnalysis(const QString& videoPath);
    // Writes the last report; on failure the window says why and keeps it.
    bool exportTo(const QString& fileName);

    QString text() const;
    const QByteArray& reportText() const { return reportText_; }
    qint64 clientPid() const { return clientPid_; }
    QSpinBox* taskBox() const { return spinBox_; }
    QComboBox* videoTypeBox() const { return comboBox_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QPushButton* startButton() const { return startButton_; }
    QPushButton* stopButton() const { return stopButton_; }
    QPushButton* importButton() const { return xlsxSaveButton_; }
    QTimer* pollTimer() const { return pollTimer_; }
    // Runs while the window waits for the client's first "PROCESS".
    QTimer* startTimer() const { return startTimer_; }

public slots:
    void startRecog();
    void stopRecog();
    void ImportXlsx();
    void recognitionProcess();
    void ClearText();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The wait for the first "PROCESS", driven by startTimer_ so the window
    // keeps painting and answering: waitForClientStart begins it, each tick
    // looks, and clientStarted ends it either way.
    void waitForClientStart();
    void clientStartStep();
    void clientStarted(bool started);
    // The client's error file, when it was written since the client of this
    // analysis started; empty otherwise.
    QString freshErrorText() const;
    QString errorFile() const;
    // Ends the client this window started, and only that one.
    void endClient();
    // Back to idle after an analysis, with the view's last word on it.
    void endAnalysis(const QString& line);
    bool showErrorMessage(int code);
    void append(const QString& text);

    const QString clientProgram_;
    const QString workingFolder_;
    const QString trayFile_;
    const RecogTimings timings_;

    QSpinBox* spinBox_ = nullptr;
    QComboBox* comboBox_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPlainTextEdit* plainTextEdit_ = nullptr;
    QPushButton* xlsxSaveButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    QTimer* pollTimer_ = nullptr;
    QTimer* startTimer_ = nullptr;

    bool firstPoll_ = true;
    int task_ = 1;  // the task of the analysis started last
    QByteArray reportText_;
    qint64 clientPid_ = 0;
    // error.txt as it was before the client started: a file written
    // earlier belongs to another run.
    QDateTime errorFileBefore_;
    QElapsedTimer startStep_;
    int startStepsDone_ = 0;
};
