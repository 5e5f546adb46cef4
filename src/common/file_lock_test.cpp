/*
 * Tests that an update lock sits on a file beside the data file, survives both a replacement of
 * the data file and a move of the lock object, and reports failures with the system's text. The
 * first test checks the lock after each step through lock_is_free, which opens the lock file
 * separately. The second provokes open errors with prepared files, folders and links.
 */
#include "common/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "common/atomic_file.h"
#include "common/test_platform.h"

namespace tobrisk {
namespace {

using FileLockTest = testing::TempFolderTest;

// Whether another open of the lock file could take the lock now.
bool lock_is_free(const std::string& path) {
    // flock locks belong to an open file description, so this second open conflicts with a held
    // lock even inside one process.
    int fd = ::open(lock_file_path(path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    // LOCK_NB answers at once instead of waiting. If the probe does get the lock, the close below
    // gives it up again.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

TEST_F(FileLockTest, HoldsTheLockFileWhileTheDataFileIsReplaced) {
    const std::string data = at("settings.json");
    {
        auto lock = lock_for_update(data);
        ASSERT_TRUE(lock.ok()) << lock.error().message;
        EXPECT_FALSE(lock_is_free(data));
        // The rename gives the data file a new inode; the lock stays, as it is on another file.
        ASSERT_TRUE(write_file_atomic(data, "{}"));
        EXPECT_FALSE(lock_is_free(data));
        // The lock must pass to the new owner without a gap, and the emptied source must not
        // release it.
        FileLock moved = std::move(lock).value();
        EXPECT_FALSE(lock_is_free(data));
    }
    EXPECT_TRUE(lock_is_free(data));
    EXPECT_EQ(read_whole_file(data).value(), "{}");
}

TEST_F(FileLockTest, FailsWithTheSystemTextWhenTheLockFileCannotBeMade) {
    std::ofstream(at("plain")) << "x";
    std::filesystem::create_directories(at("dir/settings.json.lock"));
    // The link's target does not exist, so the last check can tell whether the open followed the
    // link and created it.
    std::filesystem::create_symlink(at("elsewhere"), at("linked.json.lock"));
    struct Case {
        std::string path;
        std::string text;
    } cases[] = {
        {at("plain/settings.json"), "Not a directory (os error 20)"},
        {at("missing/settings.json"), "No such file or directory (os error 2)"},
        {at("dir/settings.json"), "Is a directory (os error 21)"},
        {at("linked.json"), "Too many levels of symbolic links (os error 40)"},
    };
    for (const Case& c : cases) {
        auto lock = lock_for_update(c.path);
        ASSERT_FALSE(lock.ok()) << c.path;
        EXPECT_EQ(lock.error().message, c.text) << c.path;
    }
    EXPECT_FALSE(std::filesystem::exists(at("elsewhere")));
}

}  // namespace
}  // namespace tobrisk
