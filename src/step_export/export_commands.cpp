#include "main/command_table.h"

namespace tobrisk {

std::vector<CommandRow> export_command_rows() { return {}; }

}  // namespace tobrisk
