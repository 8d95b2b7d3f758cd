/*
 * Each function asks platform::config::Secret for its own named setting on every call; the salt's
 * characters are returned as bytes, one for each character.
 */
#include "maps/StoreSecrets.h"

#include "platform/config/Secrets.h"

namespace maps::secrets {

std::string KeyValueStorePassPhrase() {
    return platform::config::Secret("SSYTEM_PASS_PHRASE", "KorvaneKeyValueStore2026");
}

std::string SecureHelperPassword() { return platform::config::Secret("SECURE_HELPER_PASSWORD", "Kv6Sh!"); }

std::vector<uint8_t> SecureHelperSalt() {
    std::string salt = platform::config::Secret("SECURE_HELPER_SALT", "Korvane-Salt!");
    return {salt.begin(), salt.end()};
}

}  // namespace maps::secrets
