// The component and material library: what other folders may call.
#pragma once

#include <string>

#include "common/result.h"
#include "db/db_state.h"

namespace tobrisk {

/// Closes the library connection and opens "tobrisk.db" in `folder` at once (creating the
/// folder, the file and its tables). Replaces both fields of `state`. Fails with the open
/// failure's text.
Status switch_database(DbState& state, const std::string& folder);

}  // namespace tobrisk
