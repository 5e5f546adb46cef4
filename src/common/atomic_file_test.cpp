#include "common/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tobrisk {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("tobrisk-atomic-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
    auto r = write_file_atomic((m_dir / "plain" / "f.json").string(), "data");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Not a directory (os error 20)");
}

TEST_F(AtomicFile, ReadingAMissingFileGivesTheSystemText) {
    auto r = read_whole_file((m_dir / "missing").string());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tobrisk
