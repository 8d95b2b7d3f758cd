#pragma once
// The stores' pass phrases, passwords and salts, read as settings (see platform/config/Secrets.h).
#include <cstdint>
#include <string>
#include <vector>

namespace maps::secrets {

// The key/value store's pass phrase for its text cipher wrappers (24 characters).
std::string KeyValueStorePassPhrase();
// The password (6 characters) and salt (13 bytes) of `SecureHelper`.
std::string SecureHelperPassword();
std::vector<uint8_t> SecureHelperSalt();

}  // namespace maps::secrets
