/*
 * Checks atomic writing and whole-file reading against a real file system. The fixture hands a
 * test an empty folder, so counting its entries shows whether a temporary file stayed beside the
 * target. A lock taken by the test itself plays a running writer, and two instances saving at once
 * check that clean-up and rename do not disturb each other.
 */
#include "common/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/test_platform.h"

namespace tobrisk {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("tobrisk-atomic-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run never reaches TearDown and process ids are reused, so a leftover folder
        // would spoil the entry counts.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    const std::string target = (m_dir / "settings.json").string();
    ASSERT_TRUE(write_file_atomic(target, "old").ok());
    ASSERT_TRUE(write_file_atomic(target, "new").ok());
    EXPECT_EQ(read_whole_file(target).value(), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(AtomicFile, AFailedWriteKeepsNothingAndReportsTheSystemText) {
    // A folder below a regular file cannot exist (ENOTDIR), whoever runs the test.
    std::ofstream(m_dir / "plain") << "x";
    // The clean-up cannot open this folder and returns quietly; the error comes from creating the
    // temporary file.
    auto r = write_file_atomic((m_dir / "plain" / "f.json").string(), "data");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Not a directory (os error 20)");
}

TEST_F(AtomicFile, TemporaryNamesDoNotGrowWithTheTargetName) {
    for (size_t length : {1u, 200u, 233u, 234u, 255u}) {
        const std::string target = (m_dir / std::string(length, 'n')).string();
        // ".tbk-" (5), 16 hex digits and a dash make 22; 16 random digits and ".tmp" bring the
        // whole temporary name to 42, even for a 255-byte target.
        EXPECT_EQ(fs::path(atomic_temp_prefix(target)).filename().string().size(), 22u) << length;
        ASSERT_TRUE(write_file_atomic(target, "first").ok()) << length;
        ASSERT_TRUE(write_file_atomic(target, "second").ok()) << length;
        EXPECT_EQ(read_whole_file(target).value(), "second") << length;
        // With the target gone, an entry found by the final is_empty can only be a leftover
        // temporary file.
        fs::remove(target);
    }
    EXPECT_TRUE(fs::is_empty(m_dir));
}

TEST_F(AtomicFile, TheNextWriteRemovesTemporaryFilesThatAKilledSaveLeftBehind) {
    const std::string target = (m_dir / "board.brevix").string();
    const std::string prefix = atomic_temp_prefix(target);
    const std::string killed = prefix + "00000000000000aa.tmp";      // nobody holds it
    const std::string running = prefix + "00000000000000bb.tmp";     // a writer still holds it
    // A different target name gives a different tag, so the prefix test skips this file; the next
    // one has the right prefix but does not end in ".tmp".
    const std::string other = atomic_temp_prefix((m_dir / "other.brevix").string()) + "00000000000000cc.tmp";
    const std::string unrelated = prefix + "notes.txt";
    for (const std::string& f : {killed, running, other, unrelated}) std::ofstream(f) << "partial";
    // flock belongs to the open file description, so this lock stops the clean-up's own descriptor
    // even within one process.
    int held = ::open(running.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(write_file_atomic(target, "saved").ok());
    EXPECT_EQ(read_whole_file(target).value(), "saved");
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(unrelated));
    ::close(held);

    // Closing the descriptor dropped the lock, so the same file now counts as abandoned. The
    // target, other and unrelated remain.
    ASSERT_TRUE(write_file_atomic(target, "again").ok());
    EXPECT_FALSE(fs::exists(running));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 3);
}

// Two instances saving one file (an autosave of the same project) each see every save land:
// neither takes the other's temporary file for a killed save's.
TEST_F(AtomicFile, TwoProcessesWritingOneFileBothSucceed) {
    const std::string target = (m_dir / "board.brevix").string();
    const int failed = testing::run_two_instances(100, [&](int instance, int step) {
        return write_file_atomic(target, std::to_string(instance) + ":" + std::to_string(step)).ok();
    });
    EXPECT_EQ(failed, 0);
    // Whichever instance renames last wins, so both values are right, but an earlier step is not.
    const std::string last = read_whole_file(target).value();
    EXPECT_TRUE(last == "0:99" || last == "1:99") << last;
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(AtomicFile, ReadingAMissingFileGivesTheSystemText) {
    auto r = read_whole_file((m_dir / "missing").string());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "No such file or directory (os error 2)");
}

// A file whose size the system does not know in advance (a pipe, /proc) is read to its end, in
// both forms, and a large one arrives whole.
TEST_F(AtomicFile, ReadsWholeFilesOfUnstatedAndLargeSizes) {
    const std::string big = (m_dir / "big.bin").string();
    std::string pattern(3 * 65536 + 17, '\0');
    // Multiplying by 7 runs through all 256 byte values, zero included, so a text-style stop or a
    // shifted chunk would show.
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(write_file_atomic(big, pattern).ok());
    EXPECT_EQ(read_whole_file(big).value(), pattern);
    const std::vector<uint8_t> bytes = read_whole_file_bytes(big).value();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), pattern);

    // The system states size 0 here, so the content arrives through the spill buffer instead of a
    // presized result.
    const std::string status = read_whole_file("/proc/self/status").value();
    EXPECT_NE(status.find("Name:"), std::string::npos);
    EXPECT_FALSE(read_whole_file_bytes("/proc/self/status").value().empty());
    // A folder opens for reading without error; the check after fstat is what turns it down.
    EXPECT_EQ(read_whole_file_bytes(m_dir.string()).error().message, "Is a directory (os error 21)");
}

}  // namespace
}  // namespace tobrisk
