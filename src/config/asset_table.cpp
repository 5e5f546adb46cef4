/*
 * Looks up Brotli-compressed files by path and turns a web-view request into a response. A request
 * address is reduced to a path, decoded, normalised into a key and tried against the table under
 * several names, ending at the Home page. The type is then chosen from the leading bytes of the
 * body, or from the extension when they say nothing. The order matters: the type check uses the
 * decoded request path, not the name of the file that was found.
 */
#include "config/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/utf8.h"

namespace tobrisk {

AssetTable::AssetTable(std::vector<AssetEntry> entries, std::vector<std::string> script_hashes)
    : m_entries(std::move(entries)), m_script_hashes(std::move(script_hashes)) {
    // The lookup in get is a binary search with the same byte-wise order, so it finds entries only
    // while this sort holds.
    std::sort(m_entries.begin(), m_entries.end(),
              [](const AssetEntry& a, const AssetEntry& b) { return a.path < b.path; });
}

std::optional<std::vector<uint8_t>> AssetTable::get(std::string_view path) const {
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), path,
                               [](const AssetEntry& e, std::string_view p) { return e.path < p; });
    // lower_bound gives the first path not less than the one asked for, which may be a different
    // path, so equality is checked as well.
    if (it == m_entries.end() || it->path != path) return std::nullopt;

    BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!st) return std::nullopt;
    std::vector<uint8_t> out;
    // Four times the compressed size is only a starting guess; the vector grows when the output is
    // larger.
    out.reserve(it->data.size() * 4);
    const uint8_t* next_in = it->data.data();
    size_t avail_in = it->data.size();
    uint8_t buf[65536];
    BrotliDecoderResult r;
    // The whole stream is offered at once, so the loop repeats only while the 64 KiB buffer is too
    // small for the output. A request for more input ends it and means the stream is truncated.
    do {
        uint8_t* next_out = buf;
        size_t avail_out = sizeof buf;
        r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // The decoder advances next_out past the last byte written, so this appends just what the
        // round produced.
        out.insert(out.end(), buf, next_out);
    } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    BrotliDecoderDestroyInstance(st);
    // Bytes left after the end of the stream also make the entry count as broken.
    if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
    return out;
}

std::vector<std::string> AssetTable::csp_hashes(std::string_view) const { return m_script_hashes; }

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass, so "%252F" becomes "%2F" and not "/". A "%" without two hex digits
// after it is kept as it stands.
std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // "%2D" gives 2 * 16 + 13 = 45, the character "-".
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// The size test comes first, so a body shorter than the signature is a plain mismatch and memcmp
// never reads past its end.
bool starts_with(std::span<const uint8_t> b, std::string_view sig, size_t offset = 0) {
    return b.size() >= offset + sig.size() && std::memcmp(b.data() + offset, sig.data(), sig.size()) == 0;
}

bool is_html_document(std::span<const uint8_t> b) {
    size_t i = 0;
    while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\n' || b[i] == '\r' || b[i] == '\f')) ++i;
    static constexpr std::string_view kTags[] = {
        "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
        "<A", "<STYLE", "<TITLE", "<B", "<BODY", "<BR", "<P", "<!--"};
    for (std::string_view tag : kTags) {
        // One byte beyond the tag is required because it is read below; a body consisting solely
        // of "<!--" therefore does not match.
        if (b.size() < i + tag.size() + 1) continue;
        bool match = true;
        for (size_t k = 0; k < tag.size(); ++k) {
            if (std::toupper(b[i + k]) != static_cast<unsigned char>(tag[k])) { match = false; break; }
        }
        if (!match) continue;
        uint8_t next = b[i + tag.size()];
        // The tag must end here: a blank or ">" (the comment opener needs neither).
        if (tag == "<!--" || next == ' ' || next == '>') return true;
    }
    return false;
}

// Leading-byte signatures of the kinds a web export or a browser may hold.
std::optional<std::string> sniff(std::span<const uint8_t> b) {
    if (starts_with(b, "\x89PNG\r\n\x1a\n")) return "image/png";
    if (starts_with(b, "\xFF\xD8\xFF")) return "image/jpeg";
    if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return "image/gif";
    // RIFF is a container shared by several formats, so the form name at offset 8 decides between
    // them.
    if (starts_with(b, "RIFF") && starts_with(b, "WEBP", 8)) return "image/webp";
    if (starts_with(b, "RIFF") && starts_with(b, "WAVE", 8)) return "audio/x-wav";
    // The length is given explicitly because a signature with zero bytes would otherwise be cut at
    // the first one.
    if (starts_with(b, std::string_view("\x00\x00\x01\x00", 4))) return "image/vnd.microsoft.icon";
    if (starts_with(b, "BM")) return "image/bmp";
    if (starts_with(b, "wOFF") || starts_with(b, "wOF2")) return "application/font-woff";
    if (starts_with(b, "OTTO")) return "application/font-sfnt";
    if (starts_with(b, std::string_view("\x00\x01\x00\x00\x00", 5))) return "application/font-sfnt";
    if (starts_with(b, "%PDF")) return "application/pdf";
    if (starts_with(b, "PK\x03\x04")) return "application/zip";
    if (starts_with(b, "\x1F\x8B")) return "application/gzip";
    if (starts_with(b, "7z\xBC\xAF\x27\x1C")) return "application/x-7z-compressed";
    if (starts_with(b, "\x7F" "ELF")) return "application/x-executable";
    if (starts_with(b, "MZ")) return "application/vnd.microsoft.portable-executable";
    if (starts_with(b, std::string_view("\x00" "asm", 4))) return "application/wasm";
    if (starts_with(b, "ID3") || starts_with(b, "\xFF\xFB")) return "audio/mpeg";
    if (starts_with(b, "OggS")) return "audio/ogg";
    if (starts_with(b, "fLaC")) return "audio/x-flac";
    if (starts_with(b, "ftyp", 4)) return "video/mp4";
    if (starts_with(b, "\x1A\x45\xDF\xA3")) return "video/webm";
    if (starts_with(b, "<?xml")) return "text/xml";
    if (is_html_document(b)) return "text/html";
    return std::nullopt;
}

// Matches the text after the last dot with exact letter case: "a.TXT" and a path with no dot both
// fall through to text/html.
std::string mime_by_extension(std::string_view path) {
    auto dot = path.rfind('.');
    if (dot == std::string_view::npos) return "text/html";
    std::string_view ext = path.substr(dot + 1);
    if (ext == "css" || ext == "less" || ext == "sass" || ext == "styl") return "text/css";
    if (ext == "csv") return "text/csv";
    if (ext == "html") return "text/html";
    if (ext == "ico") return "image/vnd.microsoft.icon";
    if (ext == "js" || ext == "mjs") return "text/javascript";
    if (ext == "json") return "application/json";
    if (ext == "jsonld") return "application/ld+json";
    if (ext == "mp4") return "video/mp4";
    if (ext == "bin") return "application/octet-stream";
    if (ext == "rtf") return "application/rtf";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "txt") return "text/plain";
    return "text/html";
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string asset_mime_type(std::span<const uint8_t> body, std::string_view request_path) {
    // An SVG that opens with "<?xml" would be recognised as text/xml, so this extension skips the
    // signatures and goes straight to the table.
    if (!ends_with(request_path, ".svg")) {
        if (auto sniffed = sniff(body); sniffed && *sniffed != "text/plain") return *sniffed;
    }
    return mime_by_extension(request_path);
}

AssetResponse serve_asset_request(const AssetTable& table, std::string_view url,
                                  std::string_view origin) {
    // 1. Query and fragment play no part.
    if (auto cut = url.find_first_of("?#"); cut != std::string_view::npos) url = url.substr(0, cut);
    // 2. The path below the origin, without one trailing "/".
    if (auto scheme = url.find("://"); scheme != std::string_view::npos) {
        auto slash = url.find('/', scheme + 3);
        url = slash == std::string_view::npos ? std::string_view() : url.substr(slash);
    }
    if (!url.empty() && url.back() == '/') url.remove_suffix(1);
    // 3. Percent-decode; bytes that are not UTF-8 become U+FFFD.
    std::string path = utf8_lossy(percent_decode(url));
    // 4. The request path.
    if (path.empty()) path = "index.html";
    else if (path[0] == '/') path.erase(0, 1);
    // 5. The key: segments joined by "/", "\" also separating; empty and "." segments vanish.
    std::string key;
    size_t start = 0;
    // Runs one step past the end so that the last segment is flushed too. "help\exports" becomes
    // "/help/exports". As decoding is already done, an encoded slash also separates here.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            std::string_view seg(path.data() + start, i - start);
            if (!seg.empty() && seg != ".") {
                key += '/';
                key += seg;
            }
            start = i + 1;
        }
    }
    // Reached when no segment survives, as for a path of ".".
    if (key.empty()) key = "/";
    // 6. The key, then its ".html" and "/index.html" siblings, then the Home page.
    std::optional<std::vector<uint8_t>> body;
    // For "/library" the bare key is absent and "/library.html" answers. An unknown path ends at
    // the Home page, so a missing script receives HTML with status 200.
    for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
        body = table.get(candidate);
        if (body) break;
    }
    AssetResponse response;
    response.status = 200;
    if (body) response.body = std::move(*body);
    // 7. The type from the body and the request path of step 4.
    response.mime_type = asset_mime_type(response.body, path);
    // 8. Page documents pass a lossy UTF-8 conversion (valid UTF-8 stays as it is).
    if (response.mime_type == "text/html") {
        std::string_view raw(reinterpret_cast<const char*>(response.body.data()), response.body.size());
        if (!is_valid_utf8(raw)) {
            // The repaired text is a separate string, because raw points into the body that the
            // next line overwrites.
            std::string fixed = utf8_lossy(raw);
            response.body.assign(fixed.begin(), fixed.end());
        }
    }
    response.headers = {{"Content-Type", response.mime_type},
                        {"Access-Control-Allow-Origin", std::string(origin)}};
    return response;
}

}  // namespace tobrisk
