/*
 * Checks that one holder at a time gets a named lock, and that the lock file lands only in a
 * folder that belongs to the current user and is closed to others. The first test passes the
 * folder in; the parameterized one leaves it out, so the place follows from XDG_RUNTIME_DIR and
 * HOME. Each FolderCase lays out folders below a temporary root, and one shared body compares the
 * chosen path, mode, owner and decoy contents with what the case expects. Since the environment
 * belongs to the whole process, the fixture saves both variables before a case and writes them
 * back afterwards.
 */
#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Held by pointer so that the test can end this holder's life while `second` lives on.
    auto first = std::make_unique<platform::SingleInstanceLock>("Tray", folder.path());
    platform::SingleInstanceLock second("Tray", folder.path());
    platform::SingleInstanceLock other("Client", folder.path());

    EXPECT_TRUE(first->tryLock());
    EXPECT_TRUE(first->tryLock());  // holding it already
    EXPECT_TRUE(QFile::exists(folder.filePath("Tray.lock")));
    EXPECT_FALSE(second.tryLock());
    // Another name in the same folder has its own file, so a held "Tray" does not block "Client".
    EXPECT_TRUE(other.tryLock());

    // Destroying the holder gives the lock up and removes its file; the object refused earlier can
    // then simply try again.
    first.reset();
    EXPECT_FALSE(QFile::exists(folder.filePath("Tray.lock")));
    EXPECT_TRUE(second.tryLock());
}

// Where the lock goes for a runtime folder and a home folder that the case
// lays out; a decoy folder (a link's target) must stay as it was.
struct FolderCase {
    const char* name;
    // Lays out `root`/runtime (the value of XDG_RUNTIME_DIR; unset when it
    // returns false) and `root`/home, and may put things in `root`/decoy.
    std::function<bool(const QDir& root)> layOut;
    const char* lockFolder;  // relative to root; empty: no guard
    bool needsRoot;          // chown to another user
};

// GoogleTest finds this through argument lookup and prints the case's name instead of the struct's
// raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class LockFolder : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        savedHome = qgetenv("HOME");
    }
    void TearDown() override {
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("HOME", savedHome);
    }
    QTemporaryDir root;
    QByteArray savedRuntime, savedHome;
};

// The umask narrows the mode a new folder gets, so chmod sets the exact bits afterwards; with a
// umask of 022, 0777 would otherwise end up as 0755.
bool makeFolder(const QString& path, mode_t mode) {
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Changing the owner takes root rights, so a case that calls this also sets needsRoot.
bool giveAway(const QString& path) {
    return ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
}

bool link(const QString& target, const QString& path) { return QFile::link(target, path); }

TEST_P(LockFolder, OnlyAFolderOfThisUserThatNobodyElseMayEnter) {
    const FolderCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a folder of another user";
    const QDir dir(root.path());
    ASSERT_TRUE(makeFolder(dir.filePath("home"), 0755));
    // The decoy has the right owner and mode on purpose: a lock that followed the link would find
    // nothing else to object to.
    ASSERT_TRUE(makeFolder(dir.filePath("decoy"), 0700));
    qputenv("HOME", QFile::encodeName(dir.filePath("home")));
    // Runs after home and decoy exist, because cases put folders into the one and point links at
    // the other.
    if (c.layOut(dir))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath("runtime")));
    else
        qunsetenv("XDG_RUNTIME_DIR");
    // Listed after the layout, so that a keep.txt put there by the case counts as present from the
    // start.
    const QStringList decoyBefore =
        QDir(dir.filePath("decoy")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

    platform::SingleInstanceLock lock("OrvelZethTray");
    // Another user's folder or a link neither blocks the start nor is followed.
    EXPECT_TRUE(lock.tryLock());
    const QString expected = QString::fromLatin1(c.lockFolder);
    if (expected.isEmpty()) {
        // With no acceptable folder, tryLock still succeeds and the empty path shows that nothing
        // is guarded.
        EXPECT_EQ(lock.filePath(), QString());
    } else {
        EXPECT_EQ(lock.filePath(), dir.filePath(expected) + "/OrvelZethTray.lock");
        EXPECT_TRUE(QFileInfo(lock.filePath()).isFile());
        struct stat info {};
        // lstat describes a link itself, not its target, so a link in the folder's place would
        // fail the S_ISDIR check below.
        ASSERT_EQ(::lstat(QFile::encodeName(dir.filePath(expected)).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, ::geteuid());
        // A second lock built from the same environment must arrive at the same file and be
        // refused, which shows that the guard really holds.
        platform::SingleInstanceLock second("OrvelZethTray");
        EXPECT_FALSE(second.tryLock());
    }
    // The candidate that was not chosen must hold no lock file; with an empty `expected` both are
    // checked. Only the last part of a path is exempt from link following, so for a linked runtime
    // folder this looks inside the decoy.
    for (const char* other : {"runtime", "home/.orvel-locks"}) {
        if (expected == QLatin1String(other))
            continue;
        struct stat info {};
        EXPECT_NE(
            ::lstat(QFile::encodeName(dir.filePath(other) + "/OrvelZethTray.lock").constData(),
                    &info),
            0)
            << other;
    }
    EXPECT_EQ(QDir(dir.filePath("decoy")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              decoyBefore);
    // The listing compares names only, so changed content has to be caught here. Cases that never
    // call writeKeep have no such file.
    QFile keep(dir.filePath("decoy/keep.txt"));
    if (keep.exists()) {
        ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
        EXPECT_EQ(keep.readAll(), "untouched");
    }
}

bool writeKeep(const QDir& dir) {
    QFile keep(dir.filePath("decoy/keep.txt"));
    return keep.open(QIODevice::WriteOnly) && keep.write("untouched") == 9;
}

// The last argument makes each case's name part of the test's name, so names must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Platform, LockFolder,
    ::testing::Values(
        FolderCase{"runtime_folder",
                   [](const QDir& d) { return makeFolder(d.filePath("runtime"), 0700); }, "runtime",
                   false},
        FolderCase{"no_runtime_folder", [](const QDir&) { return false; }, "home/.orvel-locks",
                   false},
        FolderCase{"runtime_folder_open_to_others",
                   [](const QDir& d) { return makeFolder(d.filePath("runtime"), 0777); },
                   "home/.orvel-locks", false},
        FolderCase{"runtime_folder_of_another_user",
                   [](const QDir& d) {
                       makeFolder(d.filePath("runtime"), 0777);
                       giveAway(d.filePath("runtime"));
                       return true;
                   },
                   "home/.orvel-locks", true},
        FolderCase{"runtime_folder_is_a_link",
                   [](const QDir& d) { return link(d.filePath("decoy"), d.filePath("runtime")); },
                   "home/.orvel-locks", false},
        FolderCase{"own_home_folder_narrowed",
                   [](const QDir& d) {
                       // Starts at 0755 and must end at the 0700 the test body expects, so an own
                       // folder is tightened, not rejected.
                       makeFolder(d.filePath("home/.orvel-locks"), 0755);
                       return false;
                   },
                   "home/.orvel-locks", false},
        FolderCase{"home_folder_of_another_user",
                   [](const QDir& d) {
                       // With the runtime variable unset and this folder belonging to someone
                       // else, no candidate remains, hence the empty lockFolder.
                       makeFolder(d.filePath("home/.orvel-locks"), 0777);
                       giveAway(d.filePath("home/.orvel-locks"));
                       return false;
                   },
                   "", true},
        FolderCase{"home_folder_is_a_link",
                   [](const QDir& d) {
                       writeKeep(d);
                       // The `&& false` lets the link be made and still reports the runtime
                       // variable as unset.
                       return link(d.filePath("decoy"), d.filePath("home/.orvel-locks")) && false;
                   },
                   "", false},
        FolderCase{"lock_file_is_a_link",
                   [](const QDir& d) {
                       // Here the folder is acceptable and only the file's name is taken by a
                       // link: the lock must still work there and leave keep.txt unchanged.
                       writeKeep(d);
                       return makeFolder(d.filePath("runtime"), 0700) &&
                              link(d.filePath("decoy/keep.txt"),
                                   d.filePath("runtime/OrvelZethTray.lock"));
                   },
                   "runtime", false}),
    [](const ::testing::TestParamInfo<FolderCase>& i) { return std::string(i.param.name); });

}  // namespace
