// Writing files so that a failed write never destroys the previous file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tobrisk {

/// Writes `bytes` to a temporary file beside `path`, flushes it and renames it over `path`.
/// The folder must exist. On failure the old file (if any) is untouched and the temporary file
/// is removed; the error is the operating system's error text. Temporary files that earlier
/// writes of `path` left behind (a killed save) are removed first.
Status write_file_atomic(const std::string& path, std::string_view bytes);

/// The start of the names of `path`'s temporary files: the folder, then ".tbk-" and a tag of
/// the file name, 22 bytes whatever the name's length (a random part and ".tmp" follow), so
/// a target whose name has the system's longest length can still be written.
std::string atomic_temp_prefix(const std::string& path);

/// The failure of a read whose path names something other than a file or a folder (a FIFO, a
/// device, a socket).
inline constexpr const char* kNotARegularFileText = "Path is not a regular file";

/// Reads a whole regular file. Fails with the operating system's error text, or with
/// kNotARegularFileText.
Result<std::string> read_whole_file(const std::string& path);
Result<std::vector<uint8_t>> read_whole_file_bytes(const std::string& path);

/// Moves a file that could not be used to "<path>.bad-<now_ms>" (with "-1", "-2"... when an
/// older kept file has that name), so what it held stays for whoever wants to look at it.
/// Fails with the operating system's error text when it cannot be moved.
Status move_aside_as_bad(const std::string& path, int64_t now_ms);

/// Current time as Unix milliseconds.
int64_t unix_millis_now();

}  // namespace tobrisk
