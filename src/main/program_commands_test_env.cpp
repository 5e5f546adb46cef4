// Every test program runs with the command table and the workspace registry in place, as the
// program has them from its start.
#include <gtest/gtest.h>

#include "main/command_families.h"

namespace {

class ProgramCommands : public ::testing::Environment {
public:
    void SetUp() override { tobrisk::install_program_commands(); }
};

[[maybe_unused]] ::testing::Environment* const g_program_commands =
    ::testing::AddGlobalTestEnvironment(new ProgramCommands);

}  // namespace
