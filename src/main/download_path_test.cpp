/*
 * Checks how a download's name is cut and how its folder is made ready. The naming test touches no
 * disk: a set of strings stands in for the files already there, and a table pairs each suggested
 * name with the exact result. The folder test works on real files in a temporary folder, because
 * its refusals depend on what the system reports.
 */
#include "main/download_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "common/test_platform.h"
#include "common/utf8.h"

namespace tobrisk {
namespace {

TEST(Downloads, ANameTooLongForTheFileSystemIsCutBeforeItsEnding) {
    // 85 Chinese characters are 255 bytes: with the export's suffix no file system takes the name.
    std::string chinese;
    for (int i = 0; i < 85; ++i) chinese += "\u677F";  // 板, 3 bytes
    const std::string ascii(300, 'a');
    const auto repeat = [](const char* text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += text;
        return out;
    };
    std::set<std::string> taken;
    auto exists = [&](const std::string& p) { return taken.contains(p); };
    struct Case { std::string suggested; std::vector<std::string> taken; std::string name; };
    // The first row by numbers: the ending takes 16 of 255 bytes and leaves 239, which holds 79
    // characters of 3 bytes (237). In the second, " (1)" takes 4 more, so 235 bytes hold 78.
    const Case cases[] = {
        {chinese + "_cleaned_idf.zip", {}, repeat("\u677F", 79) + "_cleaned_idf.zip"},
        {chinese + "_cleaned_idf.zip", {repeat("\u677F", 79) + "_cleaned_idf.zip"}, repeat("\u677F", 78) + "_cleaned_idf (1).zip"},
        {chinese + ".zip", {}, repeat("\u677F", 83) + ".zip"},
        {chinese + "_layer_map.zip", {}, repeat("\u677F", 80) + "_layer_map.zip"},
        {chinese, {}, repeat("\u677F", 85)},
        {chinese + "x", {}, repeat("\u677F", 85)},
        {ascii + "_cleaned_idf.zip", {}, std::string(239, 'a') + "_cleaned_idf.zip"},
        {ascii + ".tar.gz", {}, std::string(248, 'a') + ".tar.gz"},
        // Fits as it is: unchanged.
        {repeat("\u677F", 79) + "_cleaned_idf.zip", {}, repeat("\u677F", 79) + "_cleaned_idf.zip"},
        {"板_thermal_via_top.ecxml", {}, "板_thermal_via_top.ecxml"},
    };
    for (const Case& c : cases) {
        taken.clear();
        for (const std::string& t : c.taken) taken.insert("/dl/" + t);
        const std::string path = free_download_path("/dl", c.suggested, exists);
        // The message shows the last 20 bytes, so a suggested name must have at least 20; with
        // fewer the unsigned start would wrap and substr would throw.
        EXPECT_EQ(path, "/dl/" + c.name) << c.suggested.size() << " bytes: " << c.suggested.substr(c.suggested.size() - 20);
        // The 4 bytes taken off are "/dl/", since the limit counts the name alone.
        EXPECT_LE(path.size() - 4, kMaxFileNameBytes);
        EXPECT_TRUE(is_valid_utf8(path));
    }
    EXPECT_EQ(free_download_path("/dl", "abcdef_x.zip", exists, 10), "/dl/abcd_x.zip");
}

class DownloadFolder : public testing::TempFolderTest {};

TEST_F(DownloadFolder, IsCreatedWhenMissingAndRefusedWhenAFileHoldsItsPlace) {
    EXPECT_TRUE(ready_download_folder(at("new/Downloads")));
    EXPECT_TRUE(std::filesystem::is_directory(at("new/Downloads")));
    EXPECT_TRUE(ready_download_folder(at("new/Downloads")));

    std::ofstream(at("Downloads")) << "a file where the folder should be";
    const Status refused = ready_download_folder(at("Downloads"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, at("Downloads") + " is not a folder");
    // Nothing can be created below a regular file, so stat fails with ENOTDIR and its text is the
    // reason.
    const Status below = ready_download_folder(at("Downloads") + "/sub");
    ASSERT_FALSE(below);
    EXPECT_EQ(below.error().message, at("Downloads") + "/sub: Not a directory (os error 20)");
    EXPECT_EQ(max_file_name_bytes(at("new/Downloads")), kMaxFileNameBytes);
}

}  // namespace
}  // namespace tobrisk
