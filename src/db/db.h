// The component and material library: what other folders may call.
#pragma once

#include <string>
#include <vector>

#include "common/command.h"
#include "common/result.h"
#include "db/db_state.h"

namespace tobrisk {

/// Opens the library when no connection is held: creates the folder of `db_path`, opens or
/// creates the file, brings the schema and the managed materials up to date. Does nothing when
/// a connection is held. Fails with the OS text, the database's message or the poisoned-lock text.
Status ensure_open(DbState& state);

/// Closes the library connection and opens "tobrisk.db" in `folder` at once (creating the
/// folder, the file and its tables). Replaces both fields of `state`. Fails with the open
/// failure's text; the new path then stays and the next library command tries it again.
Status switch_database(DbState& state, const std::string& folder);

/// The library family's command rows.
std::vector<CommandRow> db_command_rows();

}  // namespace tobrisk
