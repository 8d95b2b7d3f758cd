#pragma once
// Passwords and mailed codes. Passwords are kept only as Argon2id hashes in libsodium's string
// form (crypto_pwhash_str), which carries its own salt and cost; mailed codes only as digests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gameserver {

// Argon2id's cost. The default keeps one hash (one log-in) near 35 ms on the development machine
// (15 cores, 2 passes over 32 MiB: about 36 ms to hash and as long to verify, measured with
// libsodium 1.0.18) while it makes each guess as dear for an attacker with the database.
struct PasswordCost {
    unsigned long long passes = 2;
    std::size_t memoryBytes = std::size_t(32) << 20;

    // libsodium's smallest cost: for the fuzz target, never for players.
    static PasswordCost Cheapest();
};

// Throws std::runtime_error when libsodium cannot run (out of memory).
std::string HashPassword(std::string_view password, const PasswordCost& cost);
bool VerifyPassword(const std::string& hash, std::string_view password);
// True when the stored hash was made with another cost or algorithm than `cost`.
bool NeedsRehash(const std::string& hash, const PasswordCost& cost);

// A code for a player to type from a mail: `length` characters from an alphabet without the
// look-alikes 0/O and 1/I (5 bits each, from the system's random source).
std::string NewCode(std::size_t length = 8);
// The digest under which a code is stored and looked up: whoever reads the database cannot use
// a pending code. Letter case and blanks do not matter.
std::string CodeDigest(std::string_view code);

}  // namespace gameserver
