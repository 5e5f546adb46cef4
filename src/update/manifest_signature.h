// Verification of a release manifest's Ed25519 signature over the canonical text of its payload.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace tobrisk {

/// The public half of the key pair that signs release manifests: Base64 of its 44-byte DER
/// SubjectPublicKeyInfo. Fixed at build time; the private half never enters the repository.
extern const char* const kManifestPublicKey;

/// Succeeds when `signature` (Base64, white space anywhere ignored) is an Ed25519 signature by
/// `public_key` (Base64 of 32 raw bytes or of the 44-byte SubjectPublicKeyInfo) over
/// canonical_json(`payload`). Fails with the reason in the user's language, without a final
/// full stop: key not Base64, not an Ed25519 key, not a curve point; signature not Base64,
/// not 64 bytes; signature does not verify.
Status verify_response_signature(std::string_view public_key, const nlohmann::json& payload,
                                 std::string_view signature);

}  // namespace tobrisk
