#pragma once
// Passwords and mailed codes. Passwords are kept only as Argon2id hashes in libsodium's string
// form (crypto_pwhash_str), which carries its own salt and cost; mailed codes only as digests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gameserver {

// Argon2id's cost: 2 passes over 19 MiB, one lane. On the development machine (15 cores,
// libsodium 1.0.18) one hash or one check takes 18 to 32 ms, depending on how busy the other
// builds keep it, and a whole log-in 30 to 35 ms (p99 under 45 ms), under 50 ms; 32 MiB took 35
// to 55 ms. Every guess at a stolen hash costs an attacker as much.
struct PasswordCost {
    unsigned long long passes = 2;
    std::size_t memoryBytes = std::size_t(19) << 20;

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
