#include "main/command_table.h"

#include <gtest/gtest.h>

#include <set>

#include "common/platform.h"
#include "db/db_state.h"

namespace tobrisk {
namespace {

TEST(CommandTable, NamesAreUniqueAndSorted) {
    std::set<std::string_view> seen;
    std::string_view last;
    for (const CommandRow& row : command_table()) {
        EXPECT_TRUE(seen.insert(row.name).second) << row.name;
        EXPECT_LT(last, row.name);
        last = row.name;
    }
}

TEST(CommandTable, UnknownNamesAreNotDispatched) {
    struct NoPlatform : Platform {
        std::optional<std::string> pick_file(const FileDialogRequest&) override { return std::nullopt; }
        Status launch_uri(const std::string&) override { return ok_status(); }
    } platform;
    DbState db("/nonexistent/tobrisk.db");
    CommandContext ctx{db, platform};
    for (const char* name : {"", "FS_READ_TEXT_FILE", "fs_read_text_file ", "no_such_command"}) {
        EXPECT_FALSE(dispatch_command(CommandCall{name}, ctx).has_value()) << name;
    }
    EXPECT_EQ(command_not_found_text("fs_read_text_file "), "Command fs_read_text_file  not found");
}

}  // namespace
}  // namespace tobrisk
