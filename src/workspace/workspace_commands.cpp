#include "main/command_table.h"

namespace tobrisk {

std::vector<CommandRow> workspace_command_rows() { return {}; }

}  // namespace tobrisk
