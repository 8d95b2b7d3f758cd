#pragma once
// Text ciphers. `StringCipher` keys a 256-bit-block Rijndael with a pass phrase and a fresh salt,
// and carries salt and vector in front of the cipher text; `SecureHelper` is AES under a built-in
// password and salt. Failures throw platform::crypto::CryptoError; no partial text comes back.
#include <string>
#include <string_view>

class StringCipher {
public:
    static constexpr int Keysize = 256;
    static constexpr int DerivationIterations = 1000;

    static std::string Encrypt(std::string_view plainText, std::string_view passPhrase);
    static std::string Decrypt(std::string_view cipherText, std::string_view passPhrase);
};

class SecureHelper {
public:
    static std::string Encrypt(std::string_view clearText);
    static std::string Decrypt(std::string_view cipherText);
};
