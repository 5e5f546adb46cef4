#include "main/gzip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

namespace tobrisk {
namespace {

constexpr uint8_t kGzipMagic0 = 0x1f;
constexpr uint8_t kGzipMagic1 = 0x8b;
constexpr uint8_t kHeaderCrcFlag = 0x02;
/// zlib's window bits for a 32 KiB window and a gzip wrapper only.
constexpr int kGzipWindowBits = 15 + 16;
/// Deflate's largest expansion: one 258-byte match per bit pair of input, about 1032:1.
constexpr size_t kMaxDeflateRatio = 1032;
constexpr size_t kSmallestBuffer = 64 * 1024;
/// zlib counts its input and output in 32-bit lengths.
constexpr size_t kLargestSlice = size_t{1} << 30;

bool member_starts_at(std::span<const uint8_t> bytes, size_t at) {
    return bytes.size() - at >= 2 && bytes[at] == kGzipMagic0 && bytes[at + 1] == kGzipMagic1;
}

bool has_header_crc(std::span<const uint8_t> bytes, size_t at) {
    return bytes.size() - at > 3 && (bytes[at + 3] & kHeaderCrcFlag) != 0;
}

bool all_zero(std::span<const uint8_t> bytes, size_t from) {
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), [](uint8_t b) { return b == 0; });
}

/// The size the gzip trailer declares (mod 2^32): of the last member only, so only a first guess.
size_t declared_size(std::span<const uint8_t> bytes) {
    if (bytes.size() < 18) return 0;
    const uint8_t* t = bytes.data() + bytes.size() - 4;
    return size_t{t[0]} | size_t{t[1]} << 8 | size_t{t[2]} << 16 | size_t{t[3]} << 24;
}

class InflateStream {
public:
    InflateStream() { m_ready = inflateInit2(&m_stream, kGzipWindowBits) == Z_OK; }
    ~InflateStream() {
        if (m_ready) inflateEnd(&m_stream);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    bool ready() const { return m_ready; }
    z_stream& operator*() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

}  // namespace

Result<std::vector<uint8_t>> inflate_gzip_archive(std::span<const uint8_t> gzip, size_t max_bytes) {
    if (!member_starts_at(gzip, 0)) return make_error("not gzip data");
    if (has_header_crc(gzip, 0)) return make_error("a member has a header CRC");
    const Error too_large = make_error("the archive unpacks to more than the limit");

    // A small file whose trailer lies about its size allocates no more than its data can hold.
    const size_t ceiling = std::min(gzip.size() * kMaxDeflateRatio + 1024, max_bytes + 1);
    const size_t declared = declared_size(gzip);
    std::vector<uint8_t> out(std::max<size_t>(1, std::min(declared > 0 ? declared : kSmallestBuffer, ceiling)));
    size_t length = 0;

    InflateStream inflater;
    if (!inflater.ready()) return make_error("inflate initialisation failed");
    z_stream& s = *inflater;
    size_t at = 0;  // input bytes zlib has taken
    for (;;) {
        if (length == out.size()) {
            if (out.size() > max_bytes) return too_large;
            out.resize(std::min(std::max(out.size() * 2, kSmallestBuffer), max_bytes + 1));
        }
        s.next_out = out.data() + length;
        s.avail_out = static_cast<uInt>(std::min(out.size() - length, kLargestSlice));
        if (s.avail_in == 0 && at < gzip.size()) {
            s.next_in = const_cast<Bytef*>(gzip.data() + at);
            s.avail_in = static_cast<uInt>(std::min(gzip.size() - at, kLargestSlice));
        }
        const int status = inflate(&s, Z_NO_FLUSH);
        at = static_cast<size_t>(s.next_in - gzip.data());
        length = static_cast<size_t>(s.next_out - out.data());
        if (length > max_bytes) return too_large;
        if (status == Z_STREAM_END) {
            // Some tools pad an archive with zeros, or append a further member (`cat a.gz b.gz`).
            if (at == gzip.size() || all_zero(gzip, at)) break;
            if (!member_starts_at(gzip, at)) return make_error("bytes after the gzip data are not gzip data");
            if (has_header_crc(gzip, at)) return make_error("a member has a header CRC");
            if (inflateReset(&s) != Z_OK) return make_error("inflate reset failed");
            continue;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) return make_error(s.msg ? s.msg : "invalid compressed data");
        if (s.avail_out == 0) continue;
        if (s.avail_in == 0 && at == gzip.size()) return make_error("unexpected end of file");
    }
    out.resize(length);
    return out;
}

}  // namespace tobrisk
