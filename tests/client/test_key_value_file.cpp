/*
 * Writes small files to a temporary folder and checks what KeyValueFile makes of them. A table of
 * cases drives one test that looks up a key through both value() and text(). The other tests cover
 * the stored lines, a missing file and results cut to a given size.
 */
#include "client/core/key_value_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <ostream>
#include <string>

namespace {

// The local QFile closes on return, which flushes the bytes before the caller opens the path. A
// second call with the same folder replaces the first file.
QString writeFile(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath("file.txt");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
}

struct LookupCase {
    const char* name;
    QByteArray content;
    const char* key;
    bool found;
    QByteArray value;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class KeyValueLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(KeyValueLookup, FindsTheFirstEntryOfTheKey) {
    QTemporaryDir dir;
    const LookupCase& c = GetParam();
    KeyValueFile file(writeFile(dir, c.content));
    ASSERT_TRUE(file.loaded());
    // Starts non-empty, since a failed lookup has to clear the output: CaseSensitive expects false
    // and an empty value.
    QByteArray value("left over");
    EXPECT_EQ(file.value(QByteArray(c.key), &value), c.found);
    EXPECT_EQ(value, c.value);
    // text() has no found flag, so an empty value and a missing key look the same here; only
    // value() tells them apart.
    EXPECT_EQ(file.text(c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyValueLookup,
    ::testing::Values(
        LookupCase{"FurtherEquals", "CAMERA=file:/v/a=b.avi\n", "CAMERA", true, "file:/v/a=b.avi"},
        LookupCase{"BlankBeforeEquals", "CAMERA =YES\n", "CAMERA", false, ""},
        LookupCase{"BlankAfterEqualsKept", "CLIENT_NAME= Ann Lee \n", "CLIENT_NAME", true,
                   " Ann Lee "},
        LookupCase{"LongerKeyNeverMatches", "CAMERA2=YES\nCAMERA=file:x\n", "CAMERA", true,
                   "file:x"},
        LookupCase{"FirstDuplicateWins", "LANG=en\nLANG=ru\n", "LANG", true, "en"},
        LookupCase{"CaseSensitive", "lang=en\n", "LANG", false, ""},
        LookupCase{"CrLfStripped", "LANG=en\r\nCAMERA=YES\r\n", "CAMERA", true, "YES"},
        LookupCase{"LastLineWithoutBreak", "A=1\nB=2", "B", true, "2"},
        LookupCase{"EmptyValue", "A=\n", "A", true, ""},
        LookupCase{"KeyNotAtLineStart", " A=1\nXA=2\n", "A", false, ""},
        LookupCase{"EqualsBeforeKeyEnd", "AB=1\n", "A", false, ""},
        LookupCase{"EmptyFile", "", "A", false, ""}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(KeyValueFile, KeepsEveryLineInOrder) {
    QTemporaryDir dir;
    // The final line break adds no fifth line, while the blank third line counts.
    KeyValueFile file(writeFile(dir, "# not an entry\r\nA=1\n\nB=2\n"));
    ASSERT_EQ(file.lines().size(), 4);
    EXPECT_EQ(file.lines()[0], "# not an entry");
    EXPECT_EQ(file.lines()[2], "");
    EXPECT_EQ(file.lines()[3], "B=2");
    file.clear();
    EXPECT_TRUE(file.lines().isEmpty());
    // A null output asks only whether the key is there.
    EXPECT_FALSE(file.value("B", nullptr));
}

TEST(KeyValueFile, MissingFileIsNotLoaded) {
    KeyValueFile file(QStringLiteral("/nonexistent/folder/options.cfg"));
    EXPECT_FALSE(file.loaded());
    EXPECT_TRUE(file.lines().isEmpty());
    char buffer[8] = "xxxxxxx";
    EXPECT_FALSE(file.value("A", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
}

TEST(KeyValueFile, ValueIsCutToTheRoomOfItsField) {
    QTemporaryDir dir;
    KeyValueFile file(writeFile(dir, "LANG=english\nID=12\n"));
    // The room includes the ending zero byte: five bytes hold "engl" and the zero, and "12"
    // exactly fills three.
    char room5[5];
    EXPECT_TRUE(file.value("LANG", room5, sizeof room5));
    EXPECT_STREQ(room5, "engl");
    char room3[3];
    EXPECT_TRUE(file.value("ID", room3, sizeof room3));
    EXPECT_STREQ(room3, "12");
    QByteArray value;
    EXPECT_TRUE(file.value("LANG", &value, 5));
    EXPECT_EQ(value, "engl");
    EXPECT_EQ(file.text("LANG", 3), "en");
    EXPECT_EQ(file.text("LANG"), "english");
}

}  // namespace
