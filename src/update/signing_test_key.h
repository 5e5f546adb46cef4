// A manifest signing key pair made at run time for the tests; no private key is ever stored.
#pragma once

#include <sodium.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "update/canonical_json.h"

namespace tobrisk::testing {

inline std::string base64(const std::vector<unsigned char>& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

class SigningKey {
public:
    SigningKey() : public_key(crypto_sign_PUBLICKEYBYTES), m_secret(crypto_sign_SECRETKEYBYTES) {
        if (sodium_init() < 0) throw std::runtime_error("libsodium");
        crypto_sign_keypair(public_key.data(), m_secret.data());
    }
    ~SigningKey() { sodium_memzero(m_secret.data(), m_secret.size()); }

    /// Base64 of the 44-byte SubjectPublicKeyInfo, as the program carries its key.
    std::string spki() const {
        std::vector<unsigned char> der = {0x30, 0x2A, 0x30, 0x05, 0x06, 0x03, 0x2B, 0x65, 0x70, 0x03, 0x21, 0x00};
        der.insert(der.end(), public_key.begin(), public_key.end());
        return base64(der);
    }

    /// The Base64 signature over the canonical text of `payload`.
    std::string sign(const nlohmann::json& payload) const {
        const std::string message = canonical_json(payload);
        std::vector<unsigned char> sig(crypto_sign_BYTES);
        crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), m_secret.data());
        return base64(sig);
    }

    /// `manifest` with its "signature" member set to the signature over the rest.
    nlohmann::json signed_manifest(nlohmann::json manifest) const {
        manifest.erase("signature");
        manifest["signature"] = sign(manifest);
        return manifest;
    }

    std::vector<unsigned char> public_key;

private:
    std::vector<unsigned char> m_secret;
};

}  // namespace tobrisk::testing
