/*
 * Tests two text ciphers and the Rijndael code below them. StringCipher takes a pass phrase and
 * puts a fresh salt and vector in front of each result, so equal texts differ once enciphered.
 * SecureHelper takes its password from a setting and gives the same result for the same text. Two
 * tests compare the output with .NET through Mono and are skipped where Mono is absent.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "MonoCheck.h"
#include "maps/StringCipher.h"
#include "platform/crypto/Crypto.h"

using platform::crypto::CryptoError;

namespace {

const char* kPass = "a pass phrase of the session";

// Lengths 31 and 32 lie on both sides of the block edge, and the Cyrillic text has more bytes than
// characters.
const std::string kTexts[] = {
    "", "nick|password", "Ник|пароль — ещё", std::string(100, 'z'), std::string(31, 'a'), std::string(32, 'b')};

TEST(StringCipherTest, LayoutIsSaltVectorAndWholeBlocks) {
    for (const auto& text : kTexts) {
        std::string enciphered = StringCipher::Encrypt(text, kPass);
        auto bytes = platform::crypto::Base64Decode(enciphered);
        // The 64 bytes are 32 of salt and 32 of vector. Padding adds at least one byte, so 31
        // bytes fill one block and 32 bytes need two, which gives 96 and 128 in total.
        EXPECT_EQ(bytes.size(), 64 + 32 * (text.size() / 32 + 1)) << text;
        EXPECT_EQ(StringCipher::Decrypt(enciphered, kPass), text);
    }
    // An empty text still takes one padding block: 96 bytes, or 128 characters in Base64.
    EXPECT_EQ(StringCipher::Encrypt("", kPass).size(), 128u);
}

TEST(StringCipherTest, EveryEncryptionDiffers) {
    std::string a = StringCipher::Encrypt("same", kPass), b = StringCipher::Encrypt("same", kPass);
    EXPECT_NE(a, b);
    EXPECT_EQ(StringCipher::Decrypt(a, kPass), "same");
    EXPECT_EQ(StringCipher::Decrypt(b, kPass), "same");
}

TEST(StringCipherTest, WrongPassPhraseOrDamagedTextFails) {
    int refused = 0;
    for (int i = 0; i < 20; ++i) {
        std::string enciphered = StringCipher::Encrypt("nick|password", kPass);
        try {
            EXPECT_NE(StringCipher::Decrypt(enciphered, "another phrase"), "nick|password");
        } catch (const CryptoError&) {
            ++refused;
        }
    }
    // A wrong key is noticed by its broken padding, which can come out valid by chance. Such a run
    // returns garbage instead of throwing, so a few of the 20 may pass without a refusal.
    EXPECT_GE(refused, 15);
    std::string good = StringCipher::Encrypt("text", kPass);
    // 84 characters decode to 63 bytes, one short of salt and vector. 88 decode to 66, which
    // leaves 2 bytes that are no whole block.
    for (std::string bad : {std::string("not base64!"), good.substr(0, 84), std::string("AAAA"), good.substr(0, 88)})
        EXPECT_THROW(StringCipher::Decrypt(bad, kPass), CryptoError) << bad;
}

TEST(StringCipherTest, InteroperatesWithDotNet) {
    SKIP_WITHOUT_MONO();
    for (const auto& text : kTexts) {
        SCOPED_TRACE(text);
        std::string theirs = mono_check::Call({"encrypt", kPass, text});
        // Stops here if the helper printed nothing, since pop_back on an empty string is
        // undefined.
        ASSERT_FALSE(theirs.empty());
        theirs.pop_back();  // the line break
        EXPECT_EQ(StringCipher::Decrypt(theirs, kPass), text);
        EXPECT_EQ(mono_check::Call({"decrypt", kPass, StringCipher::Encrypt(text, kPass)}), text + "\n");
    }
    // Pass phrases are keyed by their UTF-8 bytes on both sides.
    const std::string phrase = "фраза-пароль ✓";
    std::string theirs = mono_check::Call({"encrypt", phrase, "nick|password"});
    EXPECT_EQ(StringCipher::Decrypt(theirs.substr(0, theirs.size() - 1), phrase), "nick|password");
    EXPECT_EQ(mono_check::Call({"decrypt", phrase, StringCipher::Encrypt("nick|password", phrase)}), "nick|password\n");
}

TEST(StringCipherTest, CbcEqualsRijndaelManagedWithBlockSize256) {
    SKIP_WITHOUT_MONO();
    auto hex = [](const std::vector<uint8_t>& bytes) {
        std::string out;
        // Two hex digits and the terminating zero.
        char buffer[3];
        for (uint8_t b : bytes) {
            std::snprintf(buffer, sizeof buffer, "%02x", b);
            out += buffer;
        }
        return out;
    };
    // Nothing, part of a block, exactly one block, and two blocks with 13 bytes over.
    for (std::size_t length : {0u, 5u, 32u, 77u}) {
        auto key = platform::crypto::RandomBytes(32), iv = platform::crypto::RandomBytes(32);
        auto plain = platform::crypto::RandomBytes(length);
        // The 32 is the block size in bytes. AES fixes its blocks at 16 bytes, so a plain AES
        // routine can't stand in here.
        platform::crypto::Rijndael cipher(key, 32);
        EXPECT_EQ(mono_check::Call({"cbc", hex(key), hex(iv), hex(plain)}),
                  hex(platform::crypto::CbcEncrypt(cipher, iv, plain)) + "\n");
    }
}

TEST(SecureHelperTest, RoundTripsAndSurvivesPlusSignsTurnedIntoSpaces) {
    for (const auto& text : kTexts) EXPECT_EQ(SecureHelper::Decrypt(SecureHelper::Encrypt(text)), text);
    // Find a text whose cipher text holds a "+".
    for (int i = 0;; ++i) {
        std::string text = "text " + std::to_string(i);
        std::string enciphered = SecureHelper::Encrypt(text);
        if (enciphered.find('+') == std::string::npos) continue;
        std::replace(enciphered.begin(), enciphered.end(), '+', ' ');
        EXPECT_EQ(SecureHelper::Decrypt(enciphered), text);
        break;
    }
    // The same text always gives the same cipher text: no salt or vector travels with it.
    EXPECT_EQ(SecureHelper::Encrypt("x"), SecureHelper::Encrypt("x"));
}

TEST(SecureHelperTest, PasswordIsASetting) {
    std::string builtIn = SecureHelper::Encrypt("x");
    // The password is looked up at each call and not cached, so the change takes effect at once
    // and ends with unsetenv.
    setenv("KORVANE_SECRET_SECURE_HELPER_PASSWORD", "Other!", 1);
    std::string other = SecureHelper::Encrypt("x");
    EXPECT_THROW(
        {
            unsetenv("KORVANE_SECRET_SECURE_HELPER_PASSWORD");
            std::string back = SecureHelper::Decrypt(other);
            if (back != "x") throw CryptoError("wrong text");
        },
        CryptoError);
    unsetenv("KORVANE_SECRET_SECURE_HELPER_PASSWORD");
    EXPECT_NE(builtIn, other);
    EXPECT_EQ(SecureHelper::Decrypt(builtIn), "x");
}

}  // namespace
