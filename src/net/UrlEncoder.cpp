/*
 * Encodes query values by passing them to the shared escaping with the Percent26 ampersand rule.
 */
#include "net/UrlEncoder.h"

#include "maps/DatabaseManager.h"

namespace InGame::Utils {

std::string UrlEncoder::Encode(std::string_view text) {
    return DatabaseManagement::EscapeQueryValue(text, DatabaseManagement::AmpRule::Percent26);
}

}  // namespace InGame::Utils
