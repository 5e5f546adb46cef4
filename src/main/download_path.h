// Where a download lands in the Downloads folder, for every host: a safe, free name that fits
// the file system, and the folder made ready or the reason it cannot be.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tobrisk {

/// The longest name a file may have on Linux file systems, in bytes.
inline constexpr size_t kMaxFileNameBytes = 255;
/// A download name's ending (export suffix and extension) is kept whole up to this many bytes.
inline constexpr size_t kMaxDownloadEnding = 64;

/// Where a download name's ending starts: the trailing run of ASCII letters, digits, "_", "-"
/// and "." from its first "_" or "." ("长名_cleaned_idf.zip" -> "_cleaned_idf.zip"), at most
/// kMaxDownloadEnding bytes; the name's size when it has none.
size_t download_ending_start(std::string_view name);

/// Where a download with `suggested` as its name lands in `folder`: the name made safe (no
/// folders, never empty), then "a (1).ext", "a (2).ext", ... while `exists` says it is taken.
/// A name longer than `max_name_bytes` (counted in UTF-8 bytes, counter included) loses the end
/// of the part before its ending, cut at a character boundary; the ending stays whole.
std::string free_download_path(const std::string& folder, std::string_view suggested,
                               const std::function<bool(const std::string&)>& exists,
                               size_t max_name_bytes = kMaxFileNameBytes);

/// The Downloads folder made ready for a download: created when missing; otherwise the reason
/// no file can be stored in it ("/home/u/Downloads is not a folder", the OS text).
Status ready_download_folder(const std::string& folder);

/// The longest file name `folder`'s file system takes, in bytes (kMaxFileNameBytes when it
/// cannot say).
size_t max_file_name_bytes(const std::string& folder);

}  // namespace tobrisk
