// Whether the tray shows its see-through main window: the rule, and the tray
// program on an X server of its own (Xvfb, no window manager), with and
// without a compositing manager.
#include "tray/shell/main_window.h"

#include "tests/tray/shell/ws_test_client.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#ifdef ORVEL_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {

TEST(MainWindowShowing, OnlyWhereTheDesktopDrawsItSeeThrough) {
    struct {
        const char* platform;
        bool compositing;
        bool shown;
    } const cases[] = {
        {"xcb", true, true},
        // Without a compositing manager X11 fills it black.
        {"xcb", false, false},
        // Every Wayland compositor composites; so do Windows and macOS.
        {"wayland", false, true},
        {"wayland-egl", false, true},
        {"windows", false, true},
        {"cocoa", false, true},
        // No compositor at all.
        {"offscreen", false, false},
        {"minimal", false, false},
        {"eglfs", false, false},
        {"linuxfb", false, false},
        {"vnc", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(showsMainWindow({QString::fromLatin1(c.platform), c.compositing}), c.shown)
            << c.platform << (c.compositing ? " with" : " without") << " compositing";
}

#ifdef ORVEL_HAVE_XCB

// A mapped top-level window as the X server holds it.
struct MappedWindow {
    QByteArray name;
    int width = 0;
    int height = 0;
};

// An X server of the test's own, on a display number it picks itself.
class XServer {
public:
    ~XServer() {
        if (connection_)
            xcb_disconnect(connection_);
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10000))
                process_.kill();
            process_.waitForFinished(10000);
        }
    }
    bool start(const QString& program) {
        // The server writes its display number to standard output once it
        // accepts clients.
        process_.start(program,
                       {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        QByteArray out;
        for (QDeadlineTimer deadline(60000); !out.contains('\n'); process_.waitForReadyRead(100)) {
            if (process_.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            out += process_.readAllStandardOutput();
        }
        display_ = ':' + out.trimmed();
        connection_ = xcb_connect(display_.constData(), &screenNumber_);
        return !xcb_connection_has_error(connection_);
    }
    QByteArray display() const { return display_; }
    QByteArray errors() { return process_.readAllStandardError(); }

    // Takes the selection a compositing manager owns while it runs.
    bool actAsCompositingManager() {
        xcb_screen_t* screen = this->screen();
        const xcb_window_t owner = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t selection = atom("_NET_WM_CM_S" + QByteArray::number(screenNumber_));
        xcb_set_selection_owner(connection_, owner, selection, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, selection), nullptr);
        const bool owned = reply && reply->owner == owner;
        std::free(reply);
        return owned;
    }

    // Without a window manager the programs' windows are the root's children.
    std::vector<MappedWindow> mappedWindows() {
        std::vector<MappedWindow> windows;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen()->root), nullptr);
        if (!tree)
            return windows;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
            const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!mapped)
                continue;
            MappedWindow window;
            xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
                connection_, xcb_get_geometry(connection_, children[i]), nullptr);
            if (geometry) {
                window.width = geometry->width;
                window.height = geometry->height;
            }
            std::free(geometry);
            xcb_get_property_reply_t* name =
                xcb_get_property_reply(connection_,
                                       xcb_get_property(connection_, 0, children[i],
                                                        XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256),
                                       nullptr);
            if (name)
                window.name = QByteArray(static_cast<const char*>(xcb_get_property_value(name)),
                                         xcb_get_property_value_length(name));
            std::free(name);
            windows.push_back(window);
        }
        std::free(tree);
        return windows;
    }

private:
    xcb_screen_t* screen() {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber_; ++i)
            xcb_screen_next(&it);
        return it.data;
    }
    xcb_atom_t atom(const QByteArray& name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.constData()),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return atom;
    }

    QProcess process_;
    QByteArray display_;
    int screenNumber_ = 0;
    xcb_connection_t* connection_ = nullptr;
};

class TrayOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        for (QTemporaryDir* d : {&work, &home, &runtime, &config})
            ASSERT_TRUE(d->isValid());
        const QString program = QStandardPaths::findExecutable("Xvfb");
        if (program.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        ASSERT_TRUE(x.start(program)) << x.errors().toStdString();
        QFile options(work.filePath("options.cfg"));
        ASSERT_TRUE(options.open(QIODevice::WriteOnly));
        options.write("TRAY_WS_PORT=0\n");
    }
    void TearDown() override {
        if (tray.state() != QProcess::NotRunning) {
            tray.kill();
            tray.waitForFinished(10000);
        }
    }

    // Starts the tray on the X server and returns once its event loop runs:
    // by then the main window, when it is to be shown, has been mapped.
    bool startTray() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", QString::fromLatin1(x.display()));
        env.remove("WAYLAND_DISPLAY");
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("XDG_CONFIG_HOME", config.path());
        // libxkbcommon-x11, which the X11 plugin loads, hands strndup atom
        // names without a terminator: legal, but the strict check of the
        // sanitizer build stops at it.
        if (env.contains("ASAN_OPTIONS"))
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":strict_string_checks=0");
        tray.setProcessEnvironment(env);
        tray.start(TRAY_PROGRAM_PATH, {work.path()});
        const QRegularExpression listening("Echoserver listening on port (\\d+)");
        QRegularExpressionMatch match;
        for (QDeadlineTimer deadline(60000); !(match = listening.match(output)).hasMatch();
             tray.waitForReadyRead(100)) {
            if (tray.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            output += QString::fromLocal8Bit(tray.readAllStandardError());
        }
        // The echo of a binary message (which starts nothing) comes from
        // the running event loop, after the start-up has shown what it shows.
        WsTestClient client;
        if (!client.open(static_cast<quint16>(match.captured(1).toUInt())))
            return false;
        client.socket->sendBinaryMessage("ping");
        return QTest::qWaitFor([&] { return !client.binaries.isEmpty(); }, 20000);
    }
    int squares(const std::vector<MappedWindow>& windows) const {
        int count = 0;
        for (const MappedWindow& w : windows)
            count += w.width == 500 && w.height == 500;
        return count;
    }
    static bool has(const std::vector<MappedWindow>& windows, const QByteArray& name) {
        for (const MappedWindow& w : windows)
            if (w.name == name)
                return true;
        return false;
    }

    XServer x;
    QTemporaryDir work, home, runtime, config;
    QProcess tray;
    QString output;
};

TEST_F(TrayOnX11, WithoutACompositingManagerNoSquareIsMapped) {
    ASSERT_TRUE(startTray()) << output.toStdString();
    const std::vector<MappedWindow> windows = x.mappedWindows();
    EXPECT_EQ(squares(windows), 0);
    EXPECT_FALSE(has(windows, "About"));
    // The rest of the tray is there: with no notification area on a bare X
    // server, the Log window holds the tray menu.
    EXPECT_TRUE(has(windows, "Log")) << output.toStdString();
    EXPECT_EQ(tray.state(), QProcess::Running);
}

TEST_F(TrayOnX11, WithACompositingManagerTheSeeThroughWindowIsMapped) {
    ASSERT_TRUE(x.actAsCompositingManager());
    ASSERT_TRUE(startTray()) << output.toStdString();
    std::vector<MappedWindow> windows = x.mappedWindows();
    EXPECT_EQ(squares(windows), 1);
    EXPECT_TRUE(has(windows, "About"));
    EXPECT_TRUE(has(windows, "Log"));
}

#endif  // ORVEL_HAVE_XCB

}  // namespace
