/*
 * Maps request paths to handlers and parses request targets. Dispatch tries exact paths first,
 * then the longest matching prefix, and answers 404 when neither fits. Synchronous handlers are
 * wrapped into the responder form, so the table stores one kind. A shared mutex lets lookups run
 * side by side while an addition has the table to itself. The game's known paths start out as 501
 * stubs, which a later Add on the same path replaces.
 */
#include "server/HttpRoutes.h"

#include <mutex>

#include "platform/text/AsciiCase.h"

namespace gameserver {
namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit, which keeps a failure apart from the
// digit 0.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// A name that is present without a value gives an empty string, not none: both "?a=" and "?a" do
// so for "a".
std::optional<std::string> HttpRequest::Query(std::string_view name) const {
    for (const auto& [key, value] : query)
        if (key == name) return value;
    return std::nullopt;
}

std::optional<std::string> HttpRequest::Header(std::string_view lowerName) const {
    for (const auto& [key, value] : headers)
        if (key == lowerName) return value;
    return std::nullopt;
}

HttpResponse HttpResponse::Text(std::string body, int status) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

HttpResponse HttpResponse::JsonBody(const platform::json::Json& value, int status) {
    HttpResponse r;
    r.status = status;
    r.contentType = "application/json; charset=utf-8";
    r.body = platform::json::Dump(value);
    return r;
}

void HttpRoutes::Add(std::string path, HttpHandler handler) {
    std::unique_lock lock(mutex_);
    for (auto& [p, h] : exact_) {
        // An equal path, apart from case, has its handler swapped in place, so exact_ holds one
        // entry per path; the spelling added first stays.
        if (platform::text::EqualsIgnoringCase(p, path)) {
            h = std::move(handler);
            return;
        }
    }
    exact_.emplace_back(std::move(path), std::move(handler));
}

void HttpRoutes::Add(std::string path, HttpSyncHandler handler) {
    Add(std::move(path), HttpHandler([handler = std::move(handler)](const HttpRequest& request, HttpResponder respond) {
            // The answer goes out before the wrapper returns. If the handler throws, respond is
            // not called and the exception passes on to the caller of Dispatch.
            respond(handler(request));
        }));
}

void HttpRoutes::AddPrefix(std::string prefix, HttpHandler handler) {
    std::unique_lock lock(mutex_);
    prefixes_.emplace_back(std::move(prefix), std::move(handler));
}

// Returns a copy of the handler, so Dispatch runs it with the lock released; a handler that adds a
// route would otherwise block on mutex_.
std::optional<HttpHandler> HttpRoutes::Find(std::string_view path) const {
    std::shared_lock lock(mutex_);
    for (const auto& [p, h] : exact_)
        if (platform::text::EqualsIgnoringCase(p, path)) return h;
    const HttpHandler* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [p, h] : prefixes_) {
        // The longest prefix wins whatever the order of adding: for "/Maps/Download/7",
        // "/Maps/Download/" (15 characters) beats "/Maps/" (6). With equal lengths the >= lets the
        // later one win, so adding a prefix again overrides it.
        if (platform::text::StartsWithIgnoringCase(path, p) && p.size() >= bestLength) {
            best = &h;
            bestLength = p.size();
        }
    }
    if (best) return *best;
    return std::nullopt;
}

bool HttpRoutes::Has(std::string_view path) const { return Find(path).has_value(); }

void HttpRoutes::Dispatch(const HttpRequest& request, HttpResponder respond) const {
    auto handler = Find(request.path);
    if (!handler) {
        respond(HttpResponse::Text("Not found", 404));
        return;
    }
    (*handler)(request, std::move(respond));
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A percent sign without two hex digits after it stays as it is, so "100%" comes out
        // unchanged. In "%41" the digits give 4 * 16 + 1 = 65, the letter A, and the index skips
        // both.
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

void SplitTarget(std::string_view target, std::string& path, std::vector<std::pair<std::string, std::string>>& query) {
    query.clear();
    auto mark = target.find('?');
    // Without a question mark, mark is npos and substr takes the whole target.
    path = std::string(target.substr(0, mark));
    if (mark == std::string_view::npos) return;
    std::string_view rest = target.substr(mark + 1);
    while (!rest.empty()) {
        auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        if (!pair.empty()) {
            // Pairs are split before decoding, and at the first equals sign only, so encoded
            // separators stay inside the value: "n=a%26b=c" gives the key "n" and the value
            // "a&b=c".
            auto eq = pair.find('=');
            std::string key = PercentDecode(pair.substr(0, eq));
            std::string value = eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
            query.emplace_back(std::move(key), std::move(value));
        }
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
}

const std::vector<std::string>& GameEndpointPaths() {
    // Built once, on the first call; the returned reference stays valid for the rest of the
    // program.
    static const std::vector<std::string> paths = {
        // map archives, pictures and usage pings
        "/Maps/Download",
        "/WebAPI/UploadAvatar",
        "/WebAPI/GetAvatar",
        "/WebAPI/UploadBackground",
        "/WebAPI/GetBackground",
        "/Account/OnGameLaunch",
        "/Account/OnMapPlayed",
        // the maps database
        "/Moderation/GetApprovedGroups",
        "/Database/GetGroupsExtended",
        "/Database/GetMapsWithResult",
        "/Database/GetMap",
        "/Database/DoesMapExist",
        "/Database/HasUpdateForMap",
        "/Database/SetDifficultyStatistics",
        "/Database/UploadTest",
        "/Database/GetCover",
        // version check and server message
        "/Builds/GetGameVersion",
        "/Database/GetMessage",
        // the older account pages
        "/Account/Login",
        "/Account/Register",
        "/Account/ViewAccount",
        "/Account/getshortleaderboard",
        "/Account/GetLeaderboard",
        "/Account/GetAvatar",
        "/Account/SetAvatar",
        "/Account/UpdateInGameTime",
        "/Account/Update",
        "/Account/AddReplay",
        "/Account/GetBestReplay",
        "/Account/GetMapLeaderboardPlace",
        "/Account/GetMapGlobalLeaderboard",
    };
    return paths;
}

void AddGameEndpointStubs(HttpRoutes& routes) {
    for (const auto& path : GameEndpointPaths()) {
        routes.Add(path, HttpSyncHandler([path](const HttpRequest&) {
                       return HttpResponse::Text("[ERR] " + path + " is not served yet", 501);
                   }));
    }
}

}  // namespace gameserver
