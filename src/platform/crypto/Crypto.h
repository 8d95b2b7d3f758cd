#pragma once
// Published primitives the game's ciphers are built from (OpenSSL underneath).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto/Rijndael.h"

namespace platform::crypto {

// PBKDF2 with HMAC-SHA1 (RFC 2898).
std::vector<uint8_t> Pbkdf2HmacSha1(std::span<const uint8_t> password, std::span<const uint8_t> salt, int iterations,
                                    std::size_t length);

// Bytes from the cryptographic random generator; throws CryptoError when it cannot give them.
std::vector<uint8_t> RandomBytes(std::size_t count);

// Standard Base64 with padding. Decoding skips white space, as .NET's decoder does, and throws
// CryptoError on anything else that is not Base64.
std::string Base64Encode(std::span<const uint8_t> bytes);
std::vector<uint8_t> Base64Decode(std::string_view text);

// AES (128-bit block) in CBC mode with PKCS#7 padding; 16, 24 or 32 byte keys.
std::vector<uint8_t> AesCbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                   std::span<const uint8_t> plain);
std::vector<uint8_t> AesCbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                   std::span<const uint8_t> data);

inline std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace platform::crypto
