#include "tray/shell/tray_settings.h"

#include "tests/tray/qt_print.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(TraySettings, ReadsTheBridgeAndTheSiteFromTheWorkingFolder) {
    struct {
        const char* options;  // null: no options.cfg
        const char* address;
        quint16 port;
        QStringList origins;
        const char* site;
    } const cases[] = {
        {nullptr, "127.0.0.1", 1234, {"http://orvel-zeth.example/"}, "http://orvel-zeth.example/"},
        {"SERVICE_URL=https://training.example.org\n",
         "127.0.0.1",
         1234,
         {"https://training.example.org/"},
         "https://training.example.org/"},
        {"TRAY_WS_ADDRESS=::1\nTRAY_WS_PORT=0\nTRAY_WS_ORIGINS=https://a.example  "
         "http://b.example:8080\n",
         "::1",
         0,
         {"https://a.example", "http://b.example:8080"},
         "http://orvel-zeth.example/"},
        {"TRAY_WS_ORIGINS=\n", "127.0.0.1", 1234, {}, "http://orvel-zeth.example/"},
        {"TRAY_WS_ADDRESS=localhost\nTRAY_WS_PORT=70000\n",
         "127.0.0.1",
         1234,
         {"http://orvel-zeth.example/"},
         "http://orvel-zeth.example/"},
    };
    for (const auto& c : cases) {
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        if (c.options) {
            QFile file(work.filePath("options.cfg"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.options);
        }
        const TraySettings s = loadTraySettings(work.path(), "/opt/orvel/OrvelZethTray");
        const char* label = c.options ? c.options : "(none)";
        EXPECT_EQ(s.server.address, QHostAddress(QString::fromLatin1(c.address))) << label;
        EXPECT_EQ(s.server.port, c.port) << label;
        EXPECT_EQ(s.server.allowedOrigins, c.origins) << label;
        EXPECT_EQ(s.siteUrl.toString().toStdString(), std::string(c.site)) << label;
        EXPECT_EQ(s.programFolder, "/opt/orvel");
        EXPECT_EQ(s.clientFolders, (QStringList{"/opt/orvel", QDir(work.path()).absolutePath()}));
        EXPECT_EQ(s.versionFile, work.filePath("version.txt"));
        // Beside the tray program, by absolute path.
        EXPECT_EQ(s.engineLibrary, "/opt/orvel/libvisioncore.so");
    }
}

}  // namespace
