/*
 * Wraps OpenSSL's key derivation, random generator, Base64 and AES-CBC in functions that return
 * owned buffers and report failed derivation, random, decoding and cipher calls as CryptoError.
 * Both AES directions run through one routine, AesCbc, where the key length chooses the cipher. No
 * state is kept between calls.
 */
#include "platform/crypto/Crypto.h"

#include <memory>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace platform::crypto {

std::vector<uint8_t> Pbkdf2HmacSha1(std::span<const uint8_t> password, std::span<const uint8_t> salt, int iterations,
                                    std::size_t length) {
    std::vector<uint8_t> out(length);
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                          salt.data(), static_cast<int>(salt.size()), iterations, EVP_sha1(), static_cast<int>(length),
                          out.data()) != 1)
        throw CryptoError("key derivation failed");
    return out;
}

std::vector<uint8_t> RandomBytes(std::size_t count) {
    std::vector<uint8_t> out(count);
    // A count of zero returns an empty vector without calling the generator.
    if (count && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
        throw CryptoError("the random generator gave no bytes");
    return out;
}

std::string Base64Encode(std::span<const uint8_t> bytes) {
    // Each started group of 3 bytes becomes 4 characters, so 4 bytes give 8. EVP_EncodeBlock also
    // writes a terminating zero, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean.push_back(c);
    if (clean.size() % 4) throw CryptoError("The input is not a valid Base-64 string");
    std::size_t padding = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        char c = clean[i];
        bool alphabet =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        // Once a '=' has been seen only further '=' may follow, so padding can stand only at the
        // end.
        if (c == '=') {
            ++padding;
        } else if (!alphabet || padding) {
            throw CryptoError("The input is not a valid Base-64 string");
        }
    }
    if (padding > 2) throw CryptoError("The input is not a valid Base-64 string");
    std::vector<uint8_t> out(clean.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                            static_cast<int>(clean.size()));
    if (n < 0) throw CryptoError("The input is not a valid Base-64 string");
    // EVP_DecodeBlock counts padding as decoded zero bytes, so they are taken off here: four
    // characters ending in two '=' give 3 - 2 = 1 byte.
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

namespace {

const EVP_CIPHER* AesFor(std::size_t keyBytes) {
    switch (keyBytes) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        case 32:
            return EVP_aes_256_cbc();
        default:
            throw CryptoError("AES takes keys of 16, 24 or 32 bytes");
    }
}

std::vector<uint8_t> AesCbc(bool encrypt, std::span<const uint8_t> key, std::span<const uint8_t> iv,
                            std::span<const uint8_t> in) {
    // OpenSSL gets only a pointer to the vector and reads 16 bytes from it, so the length is
    // checked first.
    if (iv.size() != 16) throw CryptoError("the initialisation vector does not match the block size");
    // The unique_ptr frees the context on each way out, including a throw from AesFor.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), AesFor(key.size()), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        throw CryptoError("the cipher could not be set up");
    // Padding adds 1 to 16 bytes when encrypting, so one extra block is room enough; the resize
    // below cuts the buffer to what was written.
    std::vector<uint8_t> out(in.size() + 16);
    int written = 0, last = 0;
    // The final call handles the padding: encryption appends it, decryption checks and removes it,
    // so wrong padding shows up as that call's failure.
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1)
        throw CryptoError(encrypt ? "encryption failed" : "Padding is invalid and cannot be removed.");
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

}  // namespace

std::vector<uint8_t> AesCbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                   std::span<const uint8_t> plain) {
    return AesCbc(true, key, iv, plain);
}

std::vector<uint8_t> AesCbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                   std::span<const uint8_t> data) {
    return AesCbc(false, key, iv, data);
}

}  // namespace platform::crypto
