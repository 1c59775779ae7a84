// The client program as a user starts it: exit codes, the box texts on
// standard error, the single-instance guard, launch values that look like Qt
// options, and crash reports.
#include "tests/client/program/client_process.h"
#include "tests/support/test_http_service.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// A file that cannot be opened reads as empty, so a wait loop can poll a log before the client has
// made it.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// GoogleTest builds a new fixture for each test, so every test has its own service and its own
// per-user, lock and home folders. Clients started within one test share them, which the guard and
// crash tests rely on.
class ClientProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.listening());
        ASSERT_TRUE(clients.valid());
        workdir = std::make_unique<ClientWorkdir>(service.baseAddress());
        ASSERT_TRUE(workdir->valid());
        // These answers fit client 7 and task 1. The path names the client first, while the launch
        // values give the task first: "1", "7".
        service.answer("/setup/version", "1.0");
        service.answer("/add_orvel/runtask/start/7/1/", "RUN42");
    }
    // An offline client waiting in its chooser, its log folder made.
    QProcess& startWaitingClient(const QStringList& values = {}) {
        // The reference stays good when more clients start, because the list holds pointers to the
        // processes and not the processes themselves.
        QProcess& client = clients.start(*workdir, values);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed wait is
        // recorded and the test goes on. A log folder left by an earlier client of the same test
        // also ends this wait; a test that starts several clients needs a more specific sign
        // afterwards.
        EXPECT_TRUE(
            ClientProcesses::waitFor(client, [this] { return !clients.logFolders().isEmpty(); }));
        return client;
    }
    QString crashBase() const { return QDir(clients.user.path()).filePath("crashes"); }
    QStringList crashFolders() const {
        return QDir(crashBase()).entryList({"crash_*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    TestHttpService service;
    ClientProcesses clients;
    std::unique_ptr<ClientWorkdir> workdir;
};

TEST_F(ClientProgram, SecondClientIsRefusedAndTheFirstKeepsRunning) {
    QProcess& first = startWaitingClient();
    ASSERT_EQ(first.state(), QProcess::Running);
    // Both clients get the same XDG_RUNTIME_DIR from the fixture, so the second meets the first
    // one's lock.
    QProcess& second = clients.start(*workdir, {"Empty Task", "0", "0", "localuser"});
    ASSERT_TRUE(ClientProcesses::finish(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("Error: Application is already running!!!"));
    EXPECT_EQ(first.state(), QProcess::Running);
    // The refusal has to come before the second client asks the service for anything; the first,
    // offline in its chooser, asks nothing either.
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(ClientProgram, LockOfAKilledClientDoesNotBlockTheNext) {
    QProcess& first = startWaitingClient();
    first.kill();
    // The kill gives the client no chance to tidy up. Waiting for its end matters: while it still
    // lives, the next client would rightly be refused.
    ASSERT_TRUE(ClientProcesses::finish(first));
    // The next client gets past the guard: it logs its launch value.
    QProcess& next = clients.start(*workdir, {"Next"});
    EXPECT_TRUE(ClientProcesses::waitFor(next, [this] {
        return readAll(clients.logFile("log_arg.txt")).contains("TaskName: Next");
    })) << next.readAllStandardError().toStdString();
    EXPECT_EQ(next.state(), QProcess::Running);
}

// One way for the start-up to fail: prepare spoils the working folder or the service before the
// client starts, and box is the text expected right after "Error: ". The name becomes part of the
// test's name, so it must be unique and without spaces.
struct FailureCase {
    const char* name;
    std::function<void(ClientWorkdir&, TestHttpService&)> prepare;
    const char* box;
};

class ClientProgramFailure : public ClientProgram,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ClientProgramFailure, EndsWithItsBoxAndExitCodeOne) {
    // The launch values below match the run that SetUp answers, so what prepare changes is the
    // reason for the failure.
    GetParam().prepare(*workdir, service);
    QProcess& client = clients.start(*workdir, {"Peg transfer", "1", "7", "Bob"});
    ASSERT_TRUE(ClientProcesses::finish(client));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 1);
    const QByteArray output = client.readAllStandardError();
    EXPECT_TRUE(output.contains(QByteArray("Error: ") + GetParam().box)) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, ClientProgramFailure,
    ::testing::Values(
        FailureCase{"NoOptions",
                    [](ClientWorkdir& w, TestHttpService&) { w.remove("options.cfg"); },
                    "Cann't open options.cfg"},
        FailureCase{
            "WrongServerIp",
            [](ClientWorkdir& w, TestHttpService&) { w.setOptions({"SERVER_IP=localhost"}); },
            "SERVER_IP; - this param is wrong!"},
        FailureCase{
            "RunRefused",
            [](ClientWorkdir&, TestHttpService& s) { s.refuse("/add_orvel/runtask/start/7/1/"); },
            "No connection to the server..."},
        FailureCase{"NoCapture",
                    [](ClientWorkdir& w, TestHttpService&) { w.setOptions({"CAMERA=file:/none"}); },
                    "Cann't create capture from CAM"}),
    [](const auto& info) { return std::string(info.param.name); });

// Values that look like Qt's own options are launch values like any other:
// Qt never sees them, so none loads a plugin, a style sheet or changes the
// layout, and the values arrive in the client unshifted.
TEST_F(ClientProgram, LaunchValuesThatLookLikeQtOptionsStayValues) {
    // If Qt took the option, it would search this folder for platform plugins, and the plugin
    // tracing would print its path.
    QTemporaryDir plugins;
    ASSERT_TRUE(plugins.isValid());
    QDir(plugins.path()).mkpath("platforms");
    workdir->write("style.qss", "QWidget { background: red; }");
    // The run is answered for client 0 and task 0, as neither "-reverse" nor a folder path is a
    // number.
    service.answer("/add_orvel/runtask/start/0/0/", "RUN1");
    QProcessEnvironment debug;
    debug.insert("QT_DEBUG_PLUGINS", "1");
    QProcess& client = clients.start(*workdir,
                                     {"-platformpluginpath", plugins.path(), "-reverse",
                                      "-stylesheet=" + workdir->filePath("style.qss")},
                                     debug);
    ASSERT_TRUE(ClientProcesses::finish(client));
    const QByteArray output = client.readAllStandardError();
    // Without this check the next one would also pass with tracing off, when no path is printed at
    // all.
    ASSERT_TRUE(output.contains("QFactoryLoader")) << "plugin tracing is off";
    EXPECT_FALSE(output.contains(plugins.path().toLocal8Bit())) << output.toStdString();
    const QByteArray logged = readAll(clients.logFile("log_arg.txt"));
    // The expected log holds six characters of the second value and five of the third: "-reverse"
    // appears as "-reve".
    EXPECT_TRUE(logged.startsWith("TaskName: -platformpluginpath\nTaskId: " +
                                  plugins.path().left(6).toLocal8Bit() + "\nClientId: -reve\n"))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains("ClientName: -stylesheet="));
    EXPECT_EQ(client.exitCode(), 1);  // no capture here: the start-up ends after the service
}

TEST_F(ClientProgram, CrashWritesAReportThatTheNextStartSends) {
    QProcess& client = startWaitingClient({"Empty Task"});
    const QByteArray launchLog = "TaskName: Empty Task\n";
    // Waits for the whole line, not a part of it, because the copy in the crash folder is compared
    // with the same bytes later.
    ASSERT_TRUE(ClientProcesses::waitFor(
        client, [&] { return readAll(clients.logFile("log_arg.txt")) == launchLog; }));
    ASSERT_EQ(::kill(pid_t(client.processId()), SIGSEGV), 0);
    ASSERT_TRUE(ClientProcesses::finish(client));
    // The client must still end by the signal after writing its report, not turn the crash into an
    // ordinary exit.
    EXPECT_EQ(client.exitStatus(), QProcess::CrashExit);

    ASSERT_EQ(crashFolders().size(), 1);
    const QString folder = QDir(crashBase()).filePath(crashFolders()[0]);
    const QByteArray report = readAll(folder + "/crash_report.txt");
    EXPECT_TRUE(report.contains("Program: OrvelZethCient\nVersion: 0.205\n"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("E-mail to: support@orvel-zeth.example"));
    EXPECT_TRUE(report.contains("Signal: 11 (SIGSEGV)"));
    EXPECT_TRUE(report.contains("Backtrace:\n"));
    EXPECT_EQ(readAll(folder + "/log_arg.txt"), launchLog) << report.toStdString();
    EXPECT_FALSE(QFile::exists(folder + "/log_client2.txt"));

    // The service does not take it: the report stays for a later start.
    QProcess& unsent = startWaitingClient();
    // SetUp registers no answer for this path, so the request is recorded but the report is not
    // accepted.
    ASSERT_TRUE(ClientProcesses::waitFor(
        unsent, [this] { return service.requests().contains("/control/crash_report.php"); }));
    // The client has to be gone before the next start, or the guard would refuse that one. SIGKILL
    // cannot be caught, so this end adds no crash folder and the count stays at one.
    unsent.kill();
    ASSERT_TRUE(ClientProcesses::finish(unsent));
    EXPECT_EQ(crashFolders().size(), 1);

    // Clearing comes after the unsent client has ended and before the sender starts, so the list
    // compared below holds the sender's requests alone.
    service.clearRequests();
    service.answer("/control/crash_report.php", "OK");
    QProcess& sender = startWaitingClient();
    // The vanished folder is the sign that the client saw the answer; the arrival of the request
    // alone would not show that.
    ASSERT_TRUE(ClientProcesses::waitFor(sender, [this] { return crashFolders().isEmpty(); }));
    ASSERT_EQ(service.requests(), QList<QByteArray>{"/control/crash_report.php"});
    const QByteArray body = service.bodies()[0];
    EXPECT_TRUE(body.contains("filename=\"crash_report.txt\""));
    EXPECT_TRUE(body.contains("Signal: 11 (SIGSEGV)"));
    EXPECT_TRUE(body.contains("filename=\"log_arg.txt\""));
}

}  // namespace
