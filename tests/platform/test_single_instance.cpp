#include "platform/single_instance.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto first = std::make_unique<platform::SingleInstanceLock>("Tray", folder.path());
    platform::SingleInstanceLock second("Tray", folder.path());
    platform::SingleInstanceLock other("Client", folder.path());

    EXPECT_TRUE(first->tryLock());
    EXPECT_TRUE(first->tryLock());  // holding it already
    EXPECT_TRUE(QFile::exists(folder.filePath("Tray.lock")));
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(other.tryLock());

    first.reset();
    EXPECT_FALSE(QFile::exists(folder.filePath("Tray.lock")));
    EXPECT_TRUE(second.tryLock());
}

}  // namespace
