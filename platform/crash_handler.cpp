/*
 * Saves a crash folder with copies of the run's files and a text report when a fatal signal
 * arrives, then lets the signal end the process. Installation does the work that needs Qt or
 * allocation: it lays paths, report head and file names into one global state and registers the
 * handler on a separate stack. The handler then works from those buffers. The run folder has to be
 * set after installation, which clears it; while it is empty no files are copied, but the report
 * is still written.
 */
#include "platform/crash_handler.h"

#include "platform/fd_write.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <atomic>
#include <csignal>
#include <cstring>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A signal handler can reach nothing but what lies ready in memory: every
// path and text is laid out in these fixed buffers when the handler is
// installed (or the run folder set), and the handler only joins them.
constexpr int kPathRoom = 1024;
constexpr int kMaxRunFiles = 16;
constexpr int kFileNameRoom = 64;
constexpr int kMaxFrames = 64;

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Installation fills the texts here; the handler uses source, target, copyBuffer and frames as its
// work space. previous holds the earlier action of each signal, in the order of kFatalSignals.
struct CrashState {
    char base[kPathRoom] = {};
    char folder[kPathRoom] = {};
    char runFolder[512] = {};
    char head[4096] = {};
    char files[kMaxRunFiles][kFileNameRoom] = {};
    int fileCount = 0;
    char source[kPathRoom + kFileNameRoom] = {};
    char target[kPathRoom + kFileNameRoom] = {};
    char copyBuffer[1 << 16] = {};
    void* frames[kMaxFrames] = {};
    struct sigaction previous[sizeof kFatalSignals / sizeof kFatalSignals[0]] = {};
};

CrashState g_state;
std::atomic<bool> g_installed{false};
// Set by the first crash and not cleared again, so a second fatal signal that reaches the handler
// skips the report and goes on to the default action.
std::atomic<bool> g_inHandler{false};
// Room for the handler when the crash is a stack overflow of the main thread.
alignas(16) char g_alternateStack[1 << 16];

// Copies the text with a closing zero. A text of exactly `room` bytes is refused because the zero
// would not fit: 64 bytes of room take at most 63 of text.
bool copyInto(char* out, int room, const QByteArray& text) {
    if (text.size() >= room)
        return false;
    std::memcpy(out, text.constData(), size_t(text.size()));
    out[text.size()] = '\0';
    return true;
}

// `a`, `b` and `c` joined into `out`; false when they do not fit.
bool join(char* out, size_t room, const char* a, const char* b, const char* c = "") {
    const size_t la = std::strlen(a), lb = std::strlen(b), lc = std::strlen(c);
    if (la + lb + lc + 1 > room)
        return false;
    std::memcpy(out, a, la);
    std::memcpy(out + la, b, lb);
    std::memcpy(out + la + lb, c, lc + 1);
    return true;
}

void writeText(int fd, const char* text) { writeAllToFd(fd, text, std::strlen(text)); }

// Formats without the C library's formatted output, which is not meant for signal handlers. Digits
// fill the buffer from its end, so 11 occupies the last two bytes and needs no reversal.
void writeNumber(int fd, long value) {
    char digits[24];
    int i = sizeof digits;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic is defined even for the smallest long, whose positive value
    // does not fit a long.
    unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : value;
    // Runs at least once so that 0 gives one digit; stopping at i = 1 keeps a byte free for the
    // sign.
    do {
        digits[--i] = char('0' + v % 10);
        v /= 10;
    } while (v > 0 && i > 1);
    if (negative)
        digits[--i] = '-';
    writeAllToFd(fd, digits + i, sizeof digits - size_t(i));
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "signal";
    }
}

// A source that cannot be opened is skipped without a trace, which is how a run file that does not
// exist is passed over.
void copyFile(const char* from, const char* to) {
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
        for (;;) {
            const ssize_t n = read(in, g_state.copyBuffer, sizeof g_state.copyBuffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            writeAllToFd(out, g_state.copyBuffer, size_t(n));
        }
        close(out);
    }
    close(in);
}

void writeReport(int sig) {
    if (!join(g_state.target, sizeof g_state.target, g_state.folder, "/", kCrashReportFileName))
        return;
    const int fd = open(g_state.target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeText(fd, g_state.head);
    writeText(fd, "Signal: ");
    writeNumber(fd, sig);
    writeText(fd, " (");
    writeText(fd, signalName(sig));
    writeText(fd, ")\nRun folder: ");
    writeText(fd, g_state.runFolder);
    writeText(fd, "\nBacktrace:\n");
    const int count = backtrace(g_state.frames, kMaxFrames);
    // Writes straight to the descriptor, whereas backtrace_symbols would allocate its result.
    backtrace_symbols_fd(g_state.frames, count, fd);
    close(fd);
}

void onFatalSignal(int sig, siginfo_t*, void*) {
    if (!g_inHandler.exchange(true)) {
        // The result is not tested: an existing base folder is fine, and any other failure shows
        // when the crash folder is made below.
        mkdir(g_state.base, 0700);
        if (mkdir(g_state.folder, 0700) == 0 || errno == EEXIST) {
            if (g_state.runFolder[0] != '\0')
                for (int i = 0; i < g_state.fileCount; ++i) {
                    // The run folder brings its own closing separator, so only the target path
                    // needs a slash between its parts.
                    if (!join(g_state.source, sizeof g_state.source, g_state.runFolder,
                              g_state.files[i]) ||
                        !join(g_state.target, sizeof g_state.target, g_state.folder, "/",
                              g_state.files[i]))
                        continue;
                    copyFile(g_state.source, g_state.target);
                }
            writeReport(sig);
        }
    }
    // The signal ends the process as it would have without us: blocked while
    // the handler runs, it is delivered with the default action on return.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(sig, &standard, nullptr);
    // A signal sent by kill() or raise() would not come again after returning, unlike a fault
    // whose instruction is repeated, so it is raised here.
    raise(sig);
}

}  // namespace

bool installCrashHandler(const QString& crashBase, const CrashReportInfo& info,
                         const QStringList& runFiles, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (g_installed.load())
        return fail(QStringLiteral("The crash handler is installed already"));

    // Made absolute now, so a later change of the working directory does not move the crash
    // folder.
    const QString base = QDir::cleanPath(QDir(crashBase).absolutePath());
    // One folder per process: named when the process starts, made only on a crash.
    const QString folder =
        base + QStringLiteral("/crash_") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")) + '_' +
        QString::number(getpid());
    const QString head =
        QStringLiteral("Program: %1\nVersion: %2\nE-mail subject: %3\nE-mail to: %4\nProcess: %5\n")
            .arg(info.appName, info.appVersion, info.emailSubject, info.emailTo)
            .arg(getpid());
    if (!copyInto(g_state.base, kPathRoom, QFile::encodeName(base)) ||
        !copyInto(g_state.folder, kPathRoom, QFile::encodeName(folder)))
        return fail(QStringLiteral("Crash folder path too long: %1").arg(folder));
    if (!copyInto(g_state.head, sizeof g_state.head, head.toUtf8()))
        return fail(QStringLiteral("Crash report texts too long"));
    if (runFiles.size() > kMaxRunFiles)
        return fail(QStringLiteral("Too many files for a crash report"));
    g_state.fileCount = 0;
    for (const QString& name : runFiles) {
        // A slash would put the copy in a subfolder, which the handler does not create.
        if (name.contains('/') ||
            !copyInto(g_state.files[g_state.fileCount], kFileNameRoom, QFile::encodeName(name)))
            return fail(QStringLiteral("Bad crash report file name: %1").arg(name));
        ++g_state.fileCount;
    }
    g_state.runFolder[0] = '\0';

    // backtrace() loads its unwinder on first use, which allocates: do that now.
    backtrace(g_state.frames, 1);

    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    // An alternate stack belongs to the calling thread alone, so this must run in the main thread
    // to cover its overflow.
    if (sigaltstack(&stack, nullptr) != 0)
        return fail(QStringLiteral("Cannot set the signal stack: %1").arg(qt_error_string(errno)));

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    int i = 0;
    for (const int sig : kFatalSignals) {
        if (sigaction(sig, &action, &g_state.previous[i]) != 0) {
            // errno is kept before the rollback, whose calls may change it. The rollback goes
            // backwards from the last signal changed: a failure at i = 2 puts back 1 and then 0.
            const int why = errno;
            while (--i >= 0)
                sigaction(kFatalSignals[i], &g_state.previous[i], nullptr);
            return fail(
                QStringLiteral("Cannot install the crash handler: %1").arg(qt_error_string(why)));
        }
        ++i;
    }
    g_installed.store(true);
    return true;
}

void uninstallCrashHandler() {
    if (!g_installed.exchange(false))
        return;
    int i = 0;
    // Puts back the actions saved at installation, matched to the signals by position.
    for (const int sig : kFatalSignals)
        sigaction(sig, &g_state.previous[i++], nullptr);
}

void setCrashRunFolder(const QString& folder) {
    // Written before any thread that could crash reads it; a text that does
    // not fit leaves the old one.
    char fresh[sizeof g_state.runFolder];
    if (copyInto(fresh, sizeof fresh, QFile::encodeName(folder)))
        std::memcpy(g_state.runFolder, fresh, sizeof fresh);
}

QStringList pendingCrashFolders(const QString& crashBase) {
    const QDir base(crashBase);
    if (crashBase.isEmpty() || !base.exists())
        return {};
    QStringList folders;
    // The names carry date and time in fixed width, year first, so sorting by name also sorts by
    // time.
    const QFileInfoList entries = base.entryInfoList({QStringLiteral("crash_*")},
                                                     QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries)
        if (!entry.isSymLink())
            folders << entry.absoluteFilePath();
    return folders;
}

}  // namespace platform
