#include "main/command_table.h"

namespace tobrisk {

std::vector<CommandRow> settings_command_rows() { return {}; }

}  // namespace tobrisk
