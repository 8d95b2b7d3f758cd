#pragma once
// Query values of the cover and avatar requests.
#include <string>
#include <string_view>

namespace InGame::Utils {

class UrlEncoder {
public:
    // Every "&" as "%26", then the value percent-encoded as a URI component, so that "#", "+",
    // "?", "=", "%" and spaces reach the server as they are; the server decodes both steps.
    static std::string Encode(std::string_view text);
};

}  // namespace InGame::Utils
