// The TAR inside a gzip ODB++ job archive, inflated by the host so the page's worker starts at
// the TAR. The page's own reader stays the reference: the host inflates only what that reader
// would read without an error or a warning, under the same size limit, and otherwise declines,
// so the page reads the archive itself and every message stays the page's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"

namespace tobrisk {

/// The page reader's limit on a job's inflated bytes.
inline constexpr size_t kMaxInflatedArchiveBytes = size_t{1} << 30;

/// The inflated stream of `gzip`: every member in turn, zero padding after the last ignored.
/// Declines (an error naming why) for anything else the page reader would refuse or warn about
/// or that it reads differently: not gzip data, a damaged or cut-short member, a wrong CRC-32 or
/// size, bytes after the data that are neither zeros nor a further member, output above
/// `max_bytes`, and members with a header CRC (the page checks those through another path).
Result<std::vector<uint8_t>> inflate_gzip_archive(std::span<const uint8_t> gzip,
                                                  size_t max_bytes = kMaxInflatedArchiveBytes);

}  // namespace tobrisk
