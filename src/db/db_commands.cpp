#include "main/command_table.h"

namespace tobrisk {

std::vector<CommandRow> db_command_rows() { return {}; }

}  // namespace tobrisk
