/*
 * Checks verify_response_signature from both sides: which layouts of key, signature and payload it
 * accepts, and which error message each kind of bad input gets. A SigningKey signs a payload, and
 * the tables then vary one input at a time. The messages are compared in full, so both their
 * wording and the order of the checks are fixed here.
 */
#include "update/manifest_signature.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/canonical_json.h"
#include "update/signing_test_key.h"

namespace tobrisk {
namespace {

using nlohmann::json;
using testing::SigningKey;

std::string b64(const std::vector<unsigned char>& bytes) { return testing::base64(bytes); }

TEST(ManifestSignature, BuiltInKeyIsAnEd25519PublicKey) {
    // Any payload: what matters is that the key itself passes the three key checks.
    auto r = verify_response_signature(kManifestPublicKey, json::object(), std::string(86, 'A') + "==");
    ASSERT_FALSE(r);
    // This is the message of the last step, so the key got through all the earlier ones. The
    // signature's 86 characters and two padding signs decode to exactly 64 bytes, which keeps it
    // from being refused sooner for its form.
    EXPECT_EQ(r.error().message, "服务器响应签名校验失败");
}

TEST(ManifestSignature, AcceptsTheSignatureOverTheCanonicalTextInAnyLayout) {
    SigningKey key;
    const json payload = json::parse(R"({"version": "1.2.0", "notes": "a\nb", "download": {"size": 10, "url": "u"}})");
    // One signature serves all the cases, so they differ only in layout and never in what was
    // signed.
    const std::string sig = key.sign(payload);
    struct Case { const char* name; std::string public_key; json payload; std::string signature; };
    const Case cases[] = {
        {"raw key", b64(key.public_key), payload, sig},
        {"SubjectPublicKeyInfo key", key.spki(), payload, sig},
        {"key with line breaks", key.spki().substr(0, 20) + "\n  " + key.spki().substr(20), payload, sig},
        {"signature broken over lines", key.spki(), payload, sig.substr(0, 30) + "\r\n\t" + sig.substr(30) + " "},
        {"members re-ordered, other white space",
         key.spki(), json::parse(R"({ "download" : { "url" : "u", "size" : 10 }, "version":"1.2.0","notes":"a\nb"})"), sig},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(verify_response_signature(c.public_key, c.payload, c.signature)) << c.name;
    }
}

TEST(ManifestSignature, RefusesWithTheFirstReasonThatApplies) {
    SigningKey key;
    const json payload = {{"version", "1.2.0"}, {"extra", 1}};
    const std::string sig = key.sign(payload);
    // The length is right for a SubjectPublicKeyInfo, so only the comparison of the first 12 bytes
    // can refuse it.
    std::vector<unsigned char> wrong_prefix(44, 0);
    // Well formed at 64 bytes, so it is refused by the verification itself and not by the length
    // check.
    std::vector<unsigned char> sig_bytes(64, 7);
    json changed = payload;
    changed["extra"] = 2;
    json removed = payload;
    removed.erase("extra");
    json added = payload;
    // A null member is still written to the canonical text, so adding one changes the signed
    // bytes.
    added["more"] = nullptr;
    struct Case { const char* name; std::string public_key; json payload; std::string signature; const char* reason; };
    // The 44-byte key takes 60 characters, the last of them "="; cutting it to 58 leaves an
    // incomplete group. A 64-byte signature takes 86 characters and "==". Its last character
    // carries two bits of data and four unused bits, and "B" sets the lowest of these, which the
    // strict decoder refuses.
    const Case cases[] = {
        {"key not Base64", "not base64!", payload, sig, "公钥不是合法的 base64"},
        {"key without padding", key.spki().substr(0, 58), payload, sig, "公钥不是合法的 base64"},
        {"key of 31 bytes", b64(std::vector<unsigned char>(31, 1)), payload, sig, "公钥不是 Ed25519 公钥"},
        {"key of 44 bytes, other prefix", b64(wrong_prefix), payload, sig, "公钥不是 Ed25519 公钥"},
        {"key not a curve point", b64(std::vector<unsigned char>(32, 0)), payload, sig, "公钥无效"},
        // A bad key is named before a bad signature.
        {"bad key and bad signature", "!!", payload, "??", "公钥不是合法的 base64"},
        {"signature without padding", key.spki(), payload, sig.substr(0, sig.find('=')), "响应签名不是合法的 base64"},
        {"signature with unused bits set", key.spki(), payload, sig.substr(0, 85) + "B==", "响应签名不是合法的 base64"},
        {"signature of 63 bytes", key.spki(), payload, b64(std::vector<unsigned char>(63, 7)), "响应签名长度不正确"},
        {"signature of 65 bytes", key.spki(), payload, b64(std::vector<unsigned char>(65, 7)), "响应签名长度不正确"},
        {"another signature", key.spki(), payload, b64(sig_bytes), "服务器响应签名校验失败"},
        {"a value changed", key.spki(), changed, sig, "服务器响应签名校验失败"},
        {"a member removed", key.spki(), removed, sig, "服务器响应签名校验失败"},
        {"a member added", key.spki(), added, sig, "服务器响应签名校验失败"},
        {"another key", SigningKey().spki(), payload, sig, "服务器响应签名校验失败"},
    };
    for (const Case& c : cases) {
        auto r = verify_response_signature(c.public_key, c.payload, c.signature);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().message, c.reason) << c.name;
    }
}

}  // namespace
}  // namespace tobrisk
