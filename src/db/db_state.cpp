/*
 * Closes the library's connection with sqlite3_close_v2, which puts off the real close while
 * statements remain unfinalized.
 */
#include "db/db_state.h"

#include <sqlite3.h>

namespace tobrisk {

void SqliteCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

}  // namespace tobrisk
