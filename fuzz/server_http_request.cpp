// link: korvane_server
// What a client can send the server's HTTP side: a request target (path and query, decoded) and
// a picture upload's form. Clear errors or well-formed values, never a crash or a read outside.
//
// Input: the target up to the first newline, the Content-Type up to the second, then the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/HttpRoutes.h"
#include "server/Multipart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t first = input.find('\n');
    std::string_view target = input.substr(0, first);
    std::string_view rest = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
    std::size_t second = rest.find('\n');
    std::string_view contentType = rest.substr(0, second);
    std::string_view body = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

    std::string path;
    std::vector<std::pair<std::string, std::string>> query;
    gameserver::SplitTarget(target, path, query);
    if (path.size() > target.size()) std::abort();
    for (const auto& [key, value] : query)
        if (key.size() + value.size() > target.size()) std::abort();

    try {
        auto fields = gameserver::ParseMultipart(contentType, body);
        std::size_t total = 0;
        for (const auto& f : fields) total += f.data.size();
        if (total > body.size()) std::abort();
    } catch (const gameserver::MultipartError&) {}
    return 0;
}
