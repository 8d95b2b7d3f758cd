/*
 * Checks the block cipher, its CBC mode, key derivation and Base64 coding against answers that
 * come from outside the code under test. Fixed vectors pin single blocks for each pairing of 16,
 * 24 and 32 byte keys and blocks. A second implementation then pins chaining and padding on random
 * input, and the remaining tests cover refusals and the smaller helpers. The tests share the hex
 * helpers and a constant table but no changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <mcrypt.h>

#include <string>
#include <vector>

#include "platform/crypto/Crypto.h"

using namespace platform::crypto;

namespace {

// Takes two digits at a time, so "2b7e" gives 0x2b and 0x7e. The i + 1 bound keeps each substr to
// a whole pair.
std::vector<uint8_t> Hex(std::string_view hex) {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Writes the high half of each byte first. The digits are lower case because results are compared
// as text with the lower-case vectors.
std::string ToHex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// All three members are hex text. Their lengths matter as well, since they set the key and block
// sizes of the test.
struct KnownAnswer {
    std::string key, plain, cipher;
};

// The published Rijndael vectors: the three of the AES standard, and the series over every block
// and key length that starts from the standard's example key and plain text.
const KnownAnswer kKnownAnswers[] = {
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
     "8ea2b7ca516745bfeafc49904b496089"},
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5", "3243f6a8885a308d313198a2e0370734",
     "f9fb29aefc384a250340d833b87ebc00"},
    {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe", "3243f6a8885a308d313198a2e0370734",
     "1a6e6c2c662e7da6501ffb62bc9e93f3"},
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e03707344a4093822299f31d",
     "b24d275489e82bb8f7375e0d5fcdb1f481757c538b65148a"},
    {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5", "3243f6a8885a308d313198a2e03707344a4093822299f31d",
     "725ae43b5f3161de806a7c93e0bca93c967ec1ae1b71e1cf"},
    {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d", "0ebacf199e3315c2e34b24fcc7c46ef4388aa475d66c194c"},
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "7d15479076b69a46ffb3b3beae97ad8313f622f67fedb487de9f06b9ed9c8f19"},
    {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "5d7101727bb25781bf6715b0e6955282b9610e23a43c2eb062699f0ebf5887b2"},
    {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a"},
};

TEST(RijndaelTest, PublishedKnownAnswers) {
    for (const auto& kat : kKnownAnswers) {
        SCOPED_TRACE(kat.key + " / " + kat.plain);
        auto plain = Hex(kat.plain);
        // The block size comes from the plain text: 48 hex digits make a 24 byte block.
        Rijndael cipher(Hex(kat.key), plain.size());
        std::vector<uint8_t> out(plain.size()), back(plain.size());
        cipher.EncryptBlock(plain.data(), out.data());
        EXPECT_EQ(ToHex(out), kat.cipher);
        cipher.DecryptBlock(out.data(), back.data());
        EXPECT_EQ(back, plain);
    }
}

// libmcrypt's "rijndael-256" is a second, independent implementation; it does no padding.
std::vector<uint8_t> McryptCbc(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                               std::vector<uint8_t> data, bool encrypt) {
    MCRYPT module = mcrypt_module_open(const_cast<char*>("rijndael-256"), nullptr, const_cast<char*>("cbc"), nullptr);
    EXPECT_TRUE(module != MCRYPT_FAILED);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function has to return one.
    EXPECT_EQ(mcrypt_generic_init(module, const_cast<uint8_t*>(key.data()), static_cast<int>(key.size()),
                                  const_cast<uint8_t*>(iv.data())),
              0);
    if (encrypt) {
        // The library works in place. The data parameter is a copy, so the caller's vector stays
        // as it was.
        mcrypt_generic(module, data.data(), static_cast<int>(data.size()));
    } else {
        mdecrypt_generic(module, data.data(), static_cast<int>(data.size()));
    }
    // The state set up by mcrypt_generic_init has to be released before the module that owns it is
    // closed.
    mcrypt_generic_deinit(module);
    mcrypt_module_close(module);
    return data;
}

TEST(RijndaelTest, CbcEqualsLibmcryptWithPkcs7ByHand) {
    // The lengths sit on and around the 32 byte block border, where the amount of padding jumps.
    for (std::size_t length : {0u, 1u, 31u, 32u, 33u, 64u, 100u}) {
        SCOPED_TRACE(length);
        auto key = RandomBytes(32), iv = RandomBytes(32), plain = RandomBytes(length);
        std::vector<uint8_t> padded = plain;
        // PKCS#7 fills up to the next border with bytes that hold the fill count: 33 bytes get 31
        // bytes of value 31. A length already on the border, 0 included, gets a full block of 32s,
        // so there is always padding to remove.
        padded.insert(padded.end(), 32 - length % 32, static_cast<uint8_t>(32 - length % 32));
        Rijndael cipher(key, 32);
        auto ours = CbcEncrypt(cipher, iv, plain);
        EXPECT_EQ(ours, McryptCbc(key, iv, padded, true));
        // Decrypting our output with the library leaves the padding in place, so its bytes are
        // compared too.
        EXPECT_EQ(McryptCbc(key, iv, ours, false), padded);
        EXPECT_EQ(CbcDecrypt(cipher, iv, ours), plain);
    }
}

TEST(RijndaelTest, DecryptionRefusesBadPaddingAndPartialBlocks) {
    auto key = RandomBytes(32), iv = RandomBytes(32);
    Rijndael cipher(key, 32);
    auto data = CbcEncrypt(cipher, iv, Bytes("some text"));
    auto torn = data;
    // Nine characters pad to one 32 byte block, so dropping a byte leaves 31, which is no whole
    // number of blocks.
    torn.pop_back();
    EXPECT_THROW(CbcDecrypt(cipher, iv, torn), CryptoError);
    // Even an empty text encrypts to one block of padding, so empty input cannot be a valid
    // message.
    EXPECT_THROW(CbcDecrypt(cipher, iv, {}), CryptoError);
    // A zero last byte is never valid padding.
    std::vector<uint8_t> zero(32, 0);
    std::vector<uint8_t> block(32);
    // CBC decryption XORs the first deciphered block with the IV. Encrypting zero ^ iv as a bare
    // block therefore makes a message that decrypts to 32 zero bytes.
    for (std::size_t i = 0; i < 32; ++i) zero[i] ^= iv[i];
    cipher.EncryptBlock(zero.data(), block.data());
    EXPECT_THROW(CbcDecrypt(cipher, iv, block), CryptoError);
    EXPECT_THROW(Rijndael(RandomBytes(20), 32), CryptoError);
}

TEST(CryptoTest, Pbkdf2MatchesRfc6070) {
    // 20 bytes is exactly one SHA-1 digest, so this covers a single output block of the
    // derivation.
    EXPECT_EQ(ToHex(Pbkdf2HmacSha1(Bytes("password"), Bytes("salt"), 4096, 20)),
              "4b007901b765489abead49d926f721d065a429c1");
}

TEST(CryptoTest, Base64RoundTripsAndRefusesWhatIsNotBase64) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    // One, two and three input bytes give two, one and no '=' signs.
    for (const auto& c :
         std::vector<Case>{{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}}) {
        EXPECT_EQ(Base64Encode(Bytes(c.text)), c.encoded);
        auto decoded = Base64Decode(c.encoded);
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), c.text);
    }
    auto spaced = Base64Decode(" Zm9v\r\nYmFy ");
    EXPECT_EQ(std::string(spaced.begin(), spaced.end()), "foobar");
    // In turn: a group cut short, too much padding, a sign outside the alphabet, data after the
    // padding, and three characters left once the space is skipped.
    for (std::string bad : {"Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", "Zm 9"})
        EXPECT_THROW(Base64Decode(bad), CryptoError) << bad;
}

}  // namespace
