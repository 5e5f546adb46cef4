#include "main/command_table.h"

namespace tobrisk {

std::vector<CommandRow> update_command_rows() { return {}; }

}  // namespace tobrisk
