/*
 * Feeds inflate_gzip_archive with archives built in memory and checks the bytes it returns or the
 * exact reason it declines. The helpers make a sound member from repeatable text, then join, cut
 * or alter it, so a case differs from a good archive in one known way. Some of the expected
 * reasons are the host's own texts and others are zlib's messages passed through, so a change of
 * wording on either side shows up here.
 */
#include "main/gzip_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace tobrisk {
namespace {

using Bytes = std::vector<uint8_t>;

// The whole input goes through one deflate call, which ends the stream only if the output fits.
// That is why the buffer is sized by deflateBound beforehand and cut to total_out afterwards.
Bytes gzip_member(const Bytes& data) {
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&s, data.size()) + 32);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// The same member with a header CRC (FHCRC) that is right.
Bytes with_header_crc(Bytes member) {
    // The flag is set before the CRC is computed because the CRC covers the flag byte.
    member[3] |= 0x02;
    const uLong crc = crc32(0, member.data(), 10);
    // The CRC's low 16 bits, low byte first, go right after the fixed 10-byte header; deflate adds
    // no optional fields there by default.
    member.insert(member.begin() + 10, {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)});
    return member;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `from_end` counts from 1 for the last byte. The trailer is the CRC-32 and then the size, four
// bytes each, so 8 hits the CRC and 4 the size.
Bytes flipped(Bytes b, size_t from_end) {
    b.at(b.size() - from_end) ^= 0x01;
    return b;
}

// `count` must not exceed the size, or the subtraction wraps around.
Bytes cut(Bytes b, size_t count) {
    b.resize(b.size() - count);
    return b;
}

// Something like a TAR of ODB++ text: compressible, but not one repeated byte.
Bytes job_text(size_t size, uint32_t seed) {
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        // Unsigned arithmetic wraps at 2^32, so a given size and seed yield the same bytes on each
        // run.
        seed = seed * 1664525u + 1013904223u;
        const std::string line = "CMP " + std::to_string(seed % 9973) + " 1.25 " + std::to_string(seed >> 20) + " 0 N U" +
                                 std::to_string(seed % 7) + " R" + std::to_string(out.size()) + "\n";
        out.insert(out.end(), line.begin(), line.end());
    }
    // The last line may run past `size`; the excess is cut off.
    out.resize(size);
    return out;
}

TEST(GzipArchive, InflatesWhatThePageWouldReadWithoutAWarning) {
    const Bytes a = job_text(300'000, 1);
    const Bytes b = job_text(5'000, 2);
    struct Case {
        const char* name;
        Bytes gzip;
        Bytes tar;
    };
    // In the padded case the last four bytes are zeros, so the declared size reads as 0 and the
    // buffer starts at 64 KiB instead.
    const std::vector<Case> cases = {
        {"one member", gzip_member(a), a},
        // The trailer of the last member declares 5,000 bytes: the buffer grows past that guess.
        {"members in a row", gzip_member(a) + gzip_member(b), a + b},
        {"zero padding", gzip_member(b) + Bytes(512, 0), b},
        {"empty data", gzip_member({}), {}},
    };
    for (const Case& c : cases) {
        Result<Bytes> got = inflate_gzip_archive(c.gzip);
        ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().message;
        EXPECT_EQ(*got, c.tar) << c.name;
    }
    // The limit is inclusive: 300,000 bytes pass under a limit of 300,000.
    EXPECT_TRUE(inflate_gzip_archive(gzip_member(a), a.size()).ok()) << "exactly at the limit";
}

TEST(GzipArchive, DeclinesWhatThePageRefusesWarnsAboutOrChecksElsewhere) {
    const Bytes a = job_text(100'000, 3);
    const Bytes good = gzip_member(a);
    struct Case {
        const char* name;
        Bytes gzip;
        std::string why;
        // Only the row about the limit sets its own, so the others fail for their own reason.
        size_t max_bytes = kMaxInflatedArchiveBytes;
    };
    const std::string kJunk = "bytes after the gzip data are not gzip data";
    const std::string kHeaderCrc = "a member has a header CRC";
    // Under a limit of 99,999 the buffer may reach 100,000 bytes, and that one extra byte reveals
    // the excess. The "damaged data" row relies on a flipped bit that still decodes and fails only
    // at the CRC; other text or compression settings could bring a different zlib message.
    const std::vector<Case> cases = {
        {"empty file", {}, "not gzip data"},
        {"not gzip", Bytes{'P', 'K', 3, 4} + good, "not gzip data"},
        {"zlib stream", Bytes{0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, "not gzip data"},
        {"cut in the trailer", cut(good, 3), "unexpected end of file"},
        {"cut in the data", cut(good, good.size() / 2), "unexpected end of file"},
        {"wrong CRC-32", flipped(good, 8), "incorrect data check"},
        {"wrong size", flipped(good, 4), "incorrect length check"},
        {"damaged data", flipped(good, good.size() / 2), "incorrect data check"},
        {"garbage after the data", good + Bytes{'j', 'u', 'n', 'k'}, kJunk},
        {"half a magic after the data", good + Bytes{0x1f}, kJunk},
        {"damaged second member", good + cut(gzip_member(a), 20), "unexpected end of file"},
        {"over the limit", good, "the archive unpacks to more than the limit", a.size() - 1},
        {"header CRC", with_header_crc(good), kHeaderCrc},
        {"header CRC in a later member", good + with_header_crc(gzip_member(a)), kHeaderCrc},
        {"reserved header flag", [&] { Bytes b = good; b[3] |= 0x20; return b; }(), "unknown header flags set"},
    };
    for (const Case& c : cases) {
        Result<Bytes> got = inflate_gzip_archive(c.gzip, c.max_bytes);
        ASSERT_FALSE(got.ok()) << c.name;
        EXPECT_EQ(got.error().message, c.why) << c.name;
    }
}

}  // namespace
}  // namespace tobrisk
