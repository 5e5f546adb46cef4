#include "main/command_table.h"

namespace tobrisk {

std::vector<CommandRow> fs_command_rows() { return {}; }

}  // namespace tobrisk
