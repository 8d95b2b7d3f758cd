/*
 * Encrypts short texts to Base64 and back in two formats that cannot read each other. StringCipher
 * takes a pass phrase and stores a random salt and IV in front of the encrypted body. SecureHelper
 * derives its key and IV from the configured password and salt, so its output holds the body
 * alone.
 */
#include "maps/StringCipher.h"

#include "maps/StoreSecrets.h"
#include "platform/crypto/Crypto.h"
#include "platform/text/Utf16.h"

using namespace platform::crypto;

namespace {

// One length in bytes serves as salt, IV, key and cipher block size; changing it makes stored
// texts unreadable.
constexpr std::size_t kBlock = StringCipher::Keysize / 8;

std::vector<uint8_t> SessionKey(std::string_view passPhrase, std::span<const uint8_t> salt) {
    return Pbkdf2HmacSha1(Bytes(passPhrase), salt, StringCipher::DerivationIterations, kBlock);
}

}  // namespace

std::string StringCipher::Encrypt(std::string_view plainText, std::string_view passPhrase) {
    std::vector<uint8_t> salt = RandomBytes(kBlock);
    std::vector<uint8_t> iv = RandomBytes(kBlock);
    Rijndael cipher(SessionKey(passPhrase, salt), kBlock);
    std::vector<uint8_t> body = CbcEncrypt(cipher, iv, Bytes(plainText));
    // Layout is salt, IV, body; Decrypt cuts at the same offsets.
    std::vector<uint8_t> all = salt;
    all.insert(all.end(), iv.begin(), iv.end());
    all.insert(all.end(), body.begin(), body.end());
    return Base64Encode(all);
}

std::string StringCipher::Decrypt(std::string_view cipherText, std::string_view passPhrase) {
    std::vector<uint8_t> all = Base64Decode(cipherText);
    // Must precede the subspan calls, which require the bytes to exist.
    if (all.size() < 2 * kBlock)
        throw CryptoError("Specified initialization vector (IV) does not match the block size for this algorithm.");
    std::span<const uint8_t> bytes(all);
    Rijndael cipher(SessionKey(passPhrase, bytes.subspan(0, kBlock)), kBlock);
    std::vector<uint8_t> plain = CbcDecrypt(cipher, bytes.subspan(kBlock, kBlock), bytes.subspan(2 * kBlock));
    return {plain.begin(), plain.end()};
}

namespace {

struct SecureKey {
    std::vector<uint8_t> key, iv;
};

SecureKey DeriveSecureKey() {
    std::string password = maps::secrets::SecureHelperPassword();
    // The 48 bytes split into a 32-byte key and a 16-byte IV, the AES block size.
    std::vector<uint8_t> derived = Pbkdf2HmacSha1(Bytes(password), maps::secrets::SecureHelperSalt(), 1000, 48);
    return {{derived.begin(), derived.begin() + 32}, {derived.begin() + 32, derived.end()}};
}

}  // namespace

std::string SecureHelper::Encrypt(std::string_view clearText) {
    SecureKey k = DeriveSecureKey();
    // The encrypted bytes are UTF-16LE, so Decrypt converts back after decrypting.
    std::string utf16 = platform::text::Utf8ToUtf16Le(clearText);
    return Base64Encode(AesCbcEncrypt(k.key, k.iv, Bytes(utf16)));
}

std::string SecureHelper::Decrypt(std::string_view cipherText) {
    // Cipher texts that travelled in a URL come back with their "+" signs turned into spaces.
    std::string repaired(cipherText);
    for (char& c : repaired)
        if (c == ' ') c = '+';
    SecureKey k = DeriveSecureKey();
    std::vector<uint8_t> plain = AesCbcDecrypt(k.key, k.iv, Base64Decode(repaired));
    return platform::text::Utf16LeToUtf8({reinterpret_cast<const char*>(plain.data()), plain.size()});
}
