/*
 * Tests the autostart entry of a Linux desktop session: first the quoting of the command line
 * alone, then a full cycle of writing, reading and removing the file. The cycle runs in a fixture
 * that points XDG_CONFIG_HOME at a temporary folder, so the user's own entries stay untouched.
 */
#include "platform/autostart.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DesktopExec, QuotesEveryTokenAsTheEntryFormatRequires) {
    struct {
        const char* program;
        QStringList arguments;
        // Raw strings show the backslashes just as they stand in the file. A newline becomes the
        // two characters \n, and an empty argument is kept as "" so that later arguments don't
        // shift.
        const char* exec;
    } const cases[] = {
        {"/opt/orvel/OrvelZethTray", {"/opt/orvel"}, R"("/opt/orvel/OrvelZethTray" "/opt/orvel")"},
        {"/home/a b/OrvelZethTray", {"/home/a b"}, R"("/home/a b/OrvelZethTray" "/home/a b")"},
        // Dollar, quote and backtick get one backslash, which the string
        // escape of the file doubles; a backslash ends up as four.
        {"/x/$HOME/t", {R"(a"b)", "c`d", R"(e\f)"}, R"("/x/\\$HOME/t" "a\\"b" "c\\`d" "e\\\\f")"},
        // A percent sign would start a field code.
        {"/x/100%/t", {"%f"}, R"("/x/100%%/t" "%%f")"},
        {"/x/t", {"line\nbreak", ""}, R"("/x/t" "line\nbreak" "")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            platform::desktopExecValue(QString::fromUtf8(c.program), c.arguments).toStdString(),
            std::string(c.exec));
}

class Autostart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }
    // Runs before the members are destroyed, so the variable no longer names the temporary folder
    // when that is deleted.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previous); }
    QTemporaryDir config;
    QByteArray previous;
};

TEST_F(Autostart, WritesReadsAndRemovesTheEntry) {
    const QString path = config.path() + "/autostart/DedIradEziv.desktop";
    EXPECT_EQ(platform::autostartFilePath("DedIradEziv"), path);
    // A missing entry reads as an empty string.
    EXPECT_TRUE(platform::autostartExec("DedIradEziv").isEmpty());

    // The temporary folder starts out empty, so writing has to create the autostart folder too.
    ASSERT_TRUE(platform::writeAutostart("DedIradEziv", "OrvelZethTray", "/opt/o z/OrvelZethTray",
                                         {"/opt/o z"}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(),
              "[Desktop Entry]\nType=Application\nName=OrvelZethTray\n"
              "Exec=\"/opt/o z/OrvelZethTray\" \"/opt/o z\"\nX-GNOME-Autostart-enabled=true\n");
    // The value comes back still quoted, in the form in which it was written.
    EXPECT_EQ(platform::autostartExec("DedIradEziv"), R"("/opt/o z/OrvelZethTray" "/opt/o z")");

    EXPECT_TRUE(platform::removeAutostart("DedIradEziv"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(platform::autostartExec("DedIradEziv").isEmpty());
    EXPECT_TRUE(platform::removeAutostart("DedIradEziv"));  // nothing left to remove
}

}  // namespace
