#pragma once
// The Rijndael block cipher with any of its block sizes (128, 192 or 256 bits) and key sizes. AES is
// its 128-bit-block case; the text cipher needs the 256-bit block, which no system library offers.
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace platform::crypto {

class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Rijndael {
public:
    // Block and key lengths in bytes: 16, 24 or 32 each.
    Rijndael(std::span<const uint8_t> key, std::size_t blockBytes);

    std::size_t blockBytes() const { return nb_ * 4; }
    void EncryptBlock(const uint8_t* in, uint8_t* out) const;
    void DecryptBlock(const uint8_t* in, uint8_t* out) const;

private:
    std::size_t nb_;  // block length in 32-bit words
    std::size_t rounds_;
    std::vector<uint8_t> roundKeys_;  // (rounds + 1) blocks
};

// CBC with PKCS#7 padding over whole blocks of the cipher. Decryption throws CryptoError on a
// length that is not a whole number of blocks or on bad padding.
std::vector<uint8_t> CbcEncrypt(const Rijndael& cipher, std::span<const uint8_t> iv, std::span<const uint8_t> plain);
std::vector<uint8_t> CbcDecrypt(const Rijndael& cipher, std::span<const uint8_t> iv, std::span<const uint8_t> data);

}  // namespace platform::crypto
