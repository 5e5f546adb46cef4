#include "db/db.h"

namespace tobrisk {

Status switch_database(DbState& state, const std::string& folder) {
    // The library's own open routine takes over here once the schema exists.
    std::lock_guard conn_lock(state.connection_mutex);
    state.connection.reset();
    std::lock_guard path_lock(state.path_mutex);
    state.db_path = folder + "/tobrisk.db";
    return ok_status();
}

}  // namespace tobrisk
