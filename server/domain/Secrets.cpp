/*
 * Hashes and checks passwords through libsodium, and makes and digests mailed codes. The string
 * from HashPassword carries its own cost, so VerifyPassword needs nothing else and NeedsRehash can
 * compare it with the cost wanted now. NewCode draws a code and CodeDigest turns it, as typed,
 * into the text to look it up by. Every function that calls into libsodium starts it through
 * InitSodium first.
 */
#include "server/domain/Secrets.h"

#include <sodium.h>

#include <cctype>
#include <stdexcept>

namespace gameserver {

namespace {

void InitSodium() {
    // The static runs sodium_init once, even when threads arrive together; 1 means it was already
    // started, so just negative results fail.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not start");
}

}  // namespace

PasswordCost PasswordCost::Cheapest() {
    PasswordCost cost;
    cost.passes = crypto_pwhash_OPSLIMIT_MIN;
    cost.memoryBytes = crypto_pwhash_MEMLIMIT_MIN;
    return cost;
}

std::string HashPassword(std::string_view password, const PasswordCost& cost) {
    InitSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.passes, cost.memoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("the password hash ran out of memory");
    return out;
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
    InitSodium();
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool NeedsRehash(const std::string& hash, const PasswordCost& cost) {
    InitSodium();
    if (hash.rfind("$argon2id$", 0) != 0) return true;
    return crypto_pwhash_str_needs_rehash(hash.c_str(), cost.passes, cost.memoryBytes) != 0;
}

std::string NewCode(std::size_t length) {
    InitSodium();
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string code;
    code.reserve(length);
    // The bound must equal the alphabet's 32 characters: a larger one would reach the terminating
    // zero.
    for (std::size_t i = 0; i < length; ++i) code += kAlphabet[randombytes_uniform(32)];
    return code;
}

std::string CodeDigest(std::string_view code) {
    InitSodium();
    std::string normal;
    // " ab2c d" becomes "AB2CD" before hashing.
    for (char c : code) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        normal += char(std::toupper(static_cast<unsigned char>(c)));
    }
    unsigned char digest[crypto_generichash_BYTES];
    static constexpr unsigned char kKey[] = "korvane-server account codes";
    // Changing the key or the digest size would make stored digests unfindable.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(normal.data()), normal.size(),
                       kKey, sizeof kKey - 1);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

}  // namespace gameserver
