// The working folder laid out in the run folder carries every setting, text
// and target that the client and the tray look up.
#include "client/core/key_value_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

namespace {

// ORVEL_RUN_DIR has to be defined by the build as a string literal, since QStringLiteral accepts
// nothing else.
QString runFile(const char* name) { return QDir(QStringLiteral(ORVEL_RUN_DIR)).filePath(name); }

TEST(WorkdirTemplate, LanguageFileCarriesEveryKeyThatIsLookedUp) {
    KeyValueFile texts(runFile("texts/en.txt"));
    ASSERT_TRUE(texts.loaded());
    // Keys are matched byte for byte, so MMESSAGE_LOSTPEG and MESSAGE_LOSTPEG are two entries and
    // the file needs both.
    const char* screens[] = {"INTERFACE_CANCEL",
                             "INTERFACE_CONTINUE",
                             "INTERFACE_FINISH",
                             "INTERFACE_PAUSE",
                             "INTERFACE_RESUME",
                             "INTERFACE_REALSTART",
                             "INTERFACE_START_TASK",
                             "STOP_AND_SAVE",
                             "PRESS_STOP_AND_SAVE",
                             "PRINT",
                             "SAVEVIDEO",
                             "SAVE",
                             "ERROR",
                             "TASKABORT",
                             "MESSAGE_ERRORTIMELIMIT",
                             "MESSAGE_LOSEINSTR",
                             "MESSAGE_2OBJECT",
                             "MESSAGE_TAKFAIL",
                             "MESSAGE_NOCHANGEINSTR",
                             "MESSAGE_WRONGINSTRGET",
                             "MESSAGE_WRONGINSTRUP",
                             "MMESSAGE_LOSTPEG",
                             "MESSAGE_LOSTPEG",
                             "PENALTY",
                             "SCISSORS",
                             "PRINT_FAILED"};
    // text() is empty for a missing key as well as for a key with no value, so either one fails
    // here.
    for (const char* key : screens)
        EXPECT_FALSE(texts.text(key).isEmpty()) << key;
    // The result screen looks these up plain and with "_RUS".
    const char* result[] = {"EXIT",     "ONCE_MORE", "ATTEMPT", "TIME",    "sec",
                            "USER",     "POINTS",    "Time",    "DROPPED", "Precision",
                            "LEFT",     "RIGHT",     "llast",   "ltarget", "Ambidexterity",
                            "MAXSPEED", "SPEED",     "PATH",    "mm/sec",  "mm"};
    // Case matters too: TIME and Time are separate entries, each with its own "_RUS" partner such
    // as Time_RUS.
    for (const char* key : result) {
        EXPECT_FALSE(texts.text(key).isEmpty()) << key;
        EXPECT_FALSE(texts.text(QByteArray(key) + "_RUS").isEmpty()) << key << "_RUS";
    }
    // These texts are looked up by task type, giving keys such as COURSE1 or NAME_TASK500. A new
    // type needs all three entries.
    for (int type : {1, 2, 3, 4, 5, 6, 500})
        for (const char* prefix : {"COURSE", "CATEGORIES", "NAME_TASK"})
            EXPECT_FALSE(texts.text(prefix + QByteArray::number(type)).isEmpty()) << prefix << type;
}

TEST(WorkdirTemplate, TargetTableHasEveryChooserCode) {
    KeyValueFile targets(runFile("texts/target.txt"));
    ASSERT_TRUE(targets.loaded());
    // Targets go by task code rather than by type, for example TIMELIMIT1000004. toInt() gives 0
    // for a missing entry and for text that is not a whole number, so one comparison covers both
    // and also demands a positive target.
    for (int code : {1, 3, 4, 5, 1000003, 1000004, 1000007, 1000008})
        for (const char* prefix : {"TIMELIMIT", "TIMETARGET", "TARGETPOINTS", "AMBIDEX"})
            EXPECT_GT(targets.text(prefix + QByteArray::number(code)).toInt(), 0) << prefix << code;
}

TEST(WorkdirTemplate, OptionsAndVersionAreLaidOut) {
    KeyValueFile options(runFile("options.cfg"));
    ASSERT_TRUE(options.loaded());
    EXPECT_EQ(options.text("LANG"), "en");
    EXPECT_EQ(options.text("CAMERA"), "YES");
    EXPECT_EQ(options.text("TYPE_TASK"), "peg_transfer");
    EXPECT_TRUE(options.text("SERVICE_URL").startsWith("http://"));
    // The first entry of a key wins, so a second one would be a dead setting.
    QSet<QByteArray> keys;
    // Goes through the raw lines because a lookup would return the first entry and hide a second
    // one.
    for (const QByteArray& line : options.lines()) {
        // A line without "=" makes indexOf() return -1 and left() return an empty key. The file
        // can therefore hold at most one such line, be it blank or a remark, before this check
        // fails.
        const QByteArray key = line.left(line.indexOf('='));
        EXPECT_FALSE(keys.contains(key)) << key.constData() << " stands twice";
        keys.insert(key);
    }
    QFile version(runFile("version.txt"));
    ASSERT_TRUE(version.open(QIODevice::ReadOnly));
    // Trimming lets the file end with a line break; the rest has to match exactly, so a new
    // version number has to be entered here too.
    EXPECT_EQ(version.readAll().trimmed(), "1.0");
}

}  // namespace
