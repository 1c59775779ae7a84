#include "platform/log_cleanup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

struct DateCase {
    const char* today;  // yyyy-MM-dd
    const char* name;
    bool old;
};

// The first two blocks are the worked examples of the clean-up rule; the
// third holds names without a date; the last the years further back, which a
// month-only count would keep.
const DateCase kDateCases[] = {
    {"2024-06-19", "logs2024_06_01_10_00", false},  // 19 - 1 = 18
    {"2024-06-19", "logs2024_05_21_10_00", false},  // 19 - 21 + 30 = 28
    {"2024-06-19", "logs2024_05_20_10_00", true},   // 29
    {"2024-06-19", "logs2024_04_30_10_00", true},   // two months apart
    {"2024-06-19", "logs2024_05_22_10_00", false},
    {"2024-06-19", "logs2024_06_19_08_00", false},
    {"2024-06-30", "logs2024_06_01_08_00", true},   // 30 - 1 = 29, same month
    {"2024-06-19", "logs2024_07_25_10_00", false},  // later month: day test only
    {"2025-01-01", "logs2024_12_31_23_59", false},  // 1 - 31 + 30 = 0
    {"2025-01-01", "logs2024_12_02_08_00", true},   // 1 - 2 + 30 = 29
    {"2025-01-01", "logs2024_12_03_08_00", false},  // 28
    {"2025-01-01", "logs2024_11_30_08_00", true},   // 1 + 12 - 11 = 2 months apart
    {"2024-06-19", "mylogs", true},
    {"2024-06-19", "logs_old", true},
    {"2024-06-19", "logs", true},
    {"2025-01-01", "logs2019_12_31_23_59", true},
    {"2025-01-01", "logs2023_12_31_23_59", true},
    {"2025-02-01", "logs2023_12_31_23_59", true},
    {"2026-01-03", "logs2025_12_20_10_00", false},  // one year back, 13 days
};

class LogDateRule : public ::testing::TestWithParam<DateCase> {};

TEST_P(LogDateRule, DecidesLikeTheWorkedExamples) {
    const DateCase& c = GetParam();
    const QDate today = QDate::fromString(QString::fromLatin1(c.today), Qt::ISODate);
    ASSERT_TRUE(today.isValid());
    EXPECT_EQ(platform::isOldLogFolder(platform::logFolderDate(QString::fromLatin1(c.name)), today),
              c.old)
        << c.name << " on " << c.today;
}

std::string caseName(const ::testing::TestParamInfo<DateCase>& info) {
    std::string name = std::string(info.param.name) + "_on_" + info.param.today;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Examples, LogDateRule, ::testing::ValuesIn(kDateCases), caseName);

TEST(LogFolderDate, ReadsLeadingDigitsAtFixedPositions) {
    struct {
        const char* name;
        int year, month, day;
    } const cases[] = {
        {"logs2018_12_19_10_30", 2018, 12, 19},
        {"logs2018_1x_9", 2018, 1, 9},
        {"logs20x8_12_1", 20, 12, 1},
        {"logs2018_12", 2018, 12, 0},
        {"logs_old", 0, 0, 0},
        {"mylogs", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const platform::LogFolderDate d = platform::logFolderDate(QString::fromLatin1(c.name));
        EXPECT_EQ(d.year, c.year) << c.name;
        EXPECT_EQ(d.month, c.month) << c.name;
        EXPECT_EQ(d.day, c.day) << c.name;
    }
}

void writeFile(const QString& path, const QByteArray& content = "x") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// A log folder as the client leaves it, with a nested folder and a file the
// owner may not write.
void makeLogFolder(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(path + "/sub"));
    writeFile(path + "/log_arg.txt");
    writeFile(path + "/sub/data.bin");
    QFile::setPermissions(path + "/sub/data.bin", QFile::ReadOwner);
}

class LogCleanup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid() && outside.isValid());
        base = home.filePath("Orvel.Zeth");
        ASSERT_TRUE(QDir().mkpath(base));
        writeFile(outside.filePath("precious.txt"));
    }
    bool exists(const QString& name) const {
        // exists() follows links; a dangling link must count as present too.
        const QFileInfo info(base + '/' + name);
        return info.exists() || info.isSymLink();
    }
    QTemporaryDir home, outside;
    QString base;
    const QDate today{2024, 6, 19};
};

TEST_F(LogCleanup, RemovesOldFoldersWithContentAndKeepsTheRest) {
    makeLogFolder(base + "/logs2024_05_20_10_00");
    makeLogFolder(base + "/logs2024_04_30_10_00");
    makeLogFolder(base + "/logs_old");
    makeLogFolder(base + "/logs2024_06_01_10_00");
    makeLogFolder(base + "/logs2024_05_21_10_00");
    makeLogFolder(base + "/results2019");       // no "logs" in the name
    writeFile(base + "/logs2019_01_01_10_00");  // a file, not a folder

    EXPECT_EQ(platform::cleanUpLogFolders(base, today), 3);

    for (const char* gone : {"logs2024_05_20_10_00", "logs2024_04_30_10_00", "logs_old"})
        EXPECT_FALSE(exists(gone)) << gone;
    for (const char* kept :
         {"logs2024_06_01_10_00", "logs2024_05_21_10_00", "results2019", "logs2019_01_01_10_00"})
        EXPECT_TRUE(exists(kept)) << kept;
    EXPECT_TRUE(QFile::exists(base + "/logs2024_06_01_10_00/sub/data.bin"));
}

TEST_F(LogCleanup, RemovesLinksThemselvesAndNeverWhatTheyPointTo) {
    // An old-named link to a folder elsewhere, and an old log folder holding
    // links to that folder and to a file in it.
    ASSERT_TRUE(QFile::link(outside.path(), base + "/logs2020_01_01_00_00"));
    makeLogFolder(base + "/logs2024_04_01_10_00");
    ASSERT_TRUE(QFile::link(outside.path(), base + "/logs2024_04_01_10_00/linked_folder"));
    ASSERT_TRUE(
        QFile::link(outside.filePath("precious.txt"), base + "/logs2024_04_01_10_00/linked_file"));
    ASSERT_TRUE(QFile::link(outside.path(), base + "/logs2024_06_18_10_00"));  // young: stays
    ASSERT_TRUE(QFile::link(home.filePath("missing"), base + "/logs2021_01_01_00_00"));  // dangling

    EXPECT_EQ(platform::cleanUpLogFolders(base, today), 3);

    EXPECT_FALSE(exists("logs2020_01_01_00_00"));
    EXPECT_FALSE(exists("logs2024_04_01_10_00"));
    EXPECT_FALSE(exists("logs2021_01_01_00_00"));
    EXPECT_TRUE(exists("logs2024_06_18_10_00"));
    EXPECT_TRUE(QFile::exists(outside.filePath("precious.txt")));
    EXPECT_TRUE(QDir(outside.path()).exists());
}

TEST_F(LogCleanup, MissingOrUnnamedBaseFolderRemovesNothing) {
    EXPECT_EQ(platform::cleanUpLogFolders(home.filePath("none"), today), 0);
    // An empty name must not turn into the current folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(base));
    makeLogFolder(base + "/logs_old");
    EXPECT_EQ(platform::cleanUpLogFolders(QString(), today), 0);
    QDir::setCurrent(previous);
    EXPECT_TRUE(exists("logs_old"));
}

}  // namespace
