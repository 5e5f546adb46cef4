/*
 * Verifies an Ed25519 signature over the canonical text of a JSON payload. The checks run from key
 * to signature to message and stop at the first failure, so the error names the earliest problem.
 * Key and signature both go through decode_base64, and the payload is serialised only once both
 * have the right form.
 */
#include "update/manifest_signature.h"

#include <sodium.h>

#include <array>
#include <optional>
#include <vector>

#include "common/unicode_text.h"
#include "update/canonical_json.h"

#ifndef TOBRISK_MANIFEST_PUBLIC_KEY
#define TOBRISK_MANIFEST_PUBLIC_KEY ""
#endif

namespace tobrisk {

const char* const kManifestPublicKey = TOBRISK_MANIFEST_PUBLIC_KEY;

namespace {

// The 12 bytes that start an Ed25519 SubjectPublicKeyInfo (RFC 8410).
constexpr std::array<unsigned char, 12> kSpkiPrefix = {0x30, 0x2A, 0x30, 0x05, 0x06, 0x03,
                                                       0x2B, 0x65, 0x70, 0x03, 0x21, 0x00};

// Standard alphabet, "=" padding required and right, unused low bits zero; blanks anywhere
// were removed before. libsodium's decoder checks all of that when given no characters to skip.
std::optional<std::vector<unsigned char>> decode_base64(std::string_view text) {
    const std::string compact = remove_white_space(text);
    // Empty text decodes to no bytes and is not an error here; the length checks in the caller
    // turn it down.
    if (compact.empty()) return std::vector<unsigned char>();
    // Base64 yields three bytes for four characters, so the text's own length is room enough; the
    // resize below trims the rest.
    std::vector<unsigned char> out(compact.size());
    size_t length = 0;
    // With no end pointer given, libsodium fails on trailing characters it could not decode.
    if (sodium_base642bin(out.data(), out.size(), compact.data(), compact.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

}  // namespace

Status verify_response_signature(std::string_view public_key, const nlohmann::json& payload,
                                 std::string_view signature) {
    // A repeated call returns 1, so only a negative result is a failure.
    if (sodium_init() < 0) return make_error("服务器响应签名校验失败");
    auto key = decode_base64(public_key);
    if (!key) return make_error("公钥不是合法的 base64");
    std::vector<unsigned char> raw;
    // Both accepted forms end up as the 32 raw bytes that the libsodium calls below read without
    // being told a length.
    if (key->size() == crypto_sign_PUBLICKEYBYTES) {
        raw = *key;
    } else if (key->size() == kSpkiPrefix.size() + crypto_sign_PUBLICKEYBYTES &&
               std::equal(kSpkiPrefix.begin(), kSpkiPrefix.end(), key->begin())) {
        raw.assign(key->begin() + kSpkiPrefix.size(), key->end());
    } else {
        return make_error("公钥不是 Ed25519 公钥");
    }
    if (crypto_core_ed25519_is_valid_point(raw.data()) != 1) return make_error("公钥无效");

    auto sig = decode_base64(signature);
    if (!sig) return make_error("响应签名不是合法的 base64");
    // The verify call takes no signature length, so 64 bytes must be assured before it.
    if (sig->size() != crypto_sign_BYTES) return make_error("响应签名长度不正确");

    const std::string message = canonical_json(payload);
    if (crypto_sign_verify_detached(sig->data(), reinterpret_cast<const unsigned char*>(message.data()),
                                    message.size(), raw.data()) != 0) {
        return make_error("服务器响应签名校验失败");
    }
    return ok_status();
}

}  // namespace tobrisk
