// What the program hands the layers below it at start-up: the command table, gathered from
// every family, and the workspace registry that the settings replies list.
#pragma once

#include <vector>

#include "common/command.h"

namespace tobrisk {

/// Every family's rows in one list, in no particular order.
std::vector<CommandRow> program_command_rows();

/// Installs the table and the registry. Once per process: later calls do nothing, so a test that
/// replaced the registry keeps its own.
void install_program_commands();

}  // namespace tobrisk
