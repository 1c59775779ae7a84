/*
 * Checks where the user's folder lies, that the login name can serve as a path part, and how the
 * log folder of a run is named and made. The user folder depends on an environment variable, which
 * a scoped guard overrides and puts back. The log tests pass their own times, so the results do
 * not depend on the clock.
 */
#include "platform/user_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

class UserFolderVariable {
public:
    explicit UserFolderVariable(const QByteArray& value)
        : old_(qgetenv(platform::kUserFolderVariable)) {
        qputenv(platform::kUserFolderVariable, value);
    }
    ~UserFolderVariable() { qputenv(platform::kUserFolderVariable, old_); }

private:
    QByteArray old_;
};

TEST(UserPaths, UserFolderLiesUnderHomeUnlessMoved) {
    {
        // An empty value counts as not moved. The inner block restores the old value before
        // `moved` saves it.
        UserFolderVariable unset("");
        EXPECT_EQ(platform::userFolder(), QDir::homePath() + "/Orvel.Zeth");
    }
    QTemporaryDir dir;
    UserFolderVariable moved(dir.path().toLocal8Bit() + "/sub/");
    // The trailing slash of the variable's value is dropped.
    EXPECT_EQ(platform::userFolder(), dir.path() + "/sub");
}

TEST(UserPaths, LoginNameIsNotEmpty) {
    const QString name = platform::loginName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_FALSE(name.contains('/'));
}

TEST(UserPaths, RunLogFolderNameCarriesDateAndMinute) {
    // Seconds are cut off, not rounded: 10:30:59 gives 10_30. Single digits are padded, so 3:04
    // gives 03_04.
    const struct {
        QDateTime when;
        const char* name;
    } cases[] = {{QDateTime(QDate(2018, 12, 19), QTime(10, 30, 59)), "logs2018_12_19_10_30"},
                 {QDateTime(QDate(2024, 1, 2), QTime(3, 4)), "logs2024_01_02_03_04"},
                 {QDateTime(QDate(2025, 6, 30), QTime(23, 59)), "logs2025_06_30_23_59"}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::runLogFolderName(c.when), QString::fromLatin1(c.name));
}

TEST(UserPaths, RunLogFolderIsMadeOnceAndReusedWithinAMinute) {
    QTemporaryDir dir;
    const QString base = dir.filePath("Orvel.Zeth");  // not there yet
    const QDateTime when(QDate(2024, 6, 19), QTime(10, 0, 5));
    const QString first = platform::createRunLogFolder(base, when);
    EXPECT_EQ(first, base + "/logs2024_06_19_10_00/");
    EXPECT_TRUE(QFileInfo(first).isDir());
    // 10:00:05 plus 30 seconds is 10:00:35, still the same minute and so the same folder.
    const QString again = platform::createRunLogFolder(base, when.addSecs(30));
    EXPECT_EQ(again, first);

    // A plain file where the base folder should be makes creation fail, which is reported as an
    // empty string.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(platform::createRunLogFolder(dir.filePath("file"), when), QString());
}

}  // namespace
