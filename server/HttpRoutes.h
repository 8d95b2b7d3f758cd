#pragma once
// The server's plain HTTP side: requests and responses as our own values, and a table of routes
// from path to handler. Paths match regardless of case, as the game's server has always done.
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/serial/Json.h"

namespace gameserver {

struct HttpRequest {
    std::string method;                                        // "GET", "POST", ...
    std::string target;                                        // as sent: path and query
    std::string path;                                          // without the query, not decoded
    std::vector<std::pair<std::string, std::string>> query;    // decoded, in order
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;

    // The first query value of that name (names match exactly), or none.
    std::optional<std::string> Query(std::string_view name) const;
    // The first header of that lower-case name, or none.
    std::optional<std::string> Header(std::string_view lowerName) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    static HttpResponse Text(std::string body, int status = 200);
    static HttpResponse JsonBody(const platform::json::Json& value, int status = 200);
};

// Sends the response of one request; may be called from any thread, at most once. A request whose
// responder is never called stays unanswered until the client gives up or the server stops.
using HttpResponder = std::function<void(HttpResponse)>;
using HttpHandler = std::function<void(const HttpRequest&, HttpResponder)>;
using HttpSyncHandler = std::function<HttpResponse(const HttpRequest&)>;

class HttpRoutes {
public:
    // Adds or replaces the handler of a path (every method).
    void Add(std::string path, HttpHandler handler);
    void Add(std::string path, HttpSyncHandler handler);
    // Handlers for every path that starts with `prefix` and has no route of its own.
    void AddPrefix(std::string prefix, HttpHandler handler);

    // Runs the handler of the request's path, or answers 404.
    void Dispatch(const HttpRequest& request, HttpResponder respond) const;
    bool Has(std::string_view path) const;

private:
    std::optional<HttpHandler> Find(std::string_view path) const;

    mutable std::shared_mutex mutex_;
    std::vector<std::pair<std::string, HttpHandler>> exact_;
    std::vector<std::pair<std::string, HttpHandler>> prefixes_;
};

// Splits a request target into path and decoded query pairs ("%41" and "+" decoded).
void SplitTarget(std::string_view target, std::string& path, std::vector<std::pair<std::string, std::string>>& query);
std::string PercentDecode(std::string_view text);

// The game's endpoints that later work fills in: until then each answers 501 with its name.
void AddGameEndpointStubs(HttpRoutes& routes);
// The paths AddGameEndpointStubs registers.
const std::vector<std::string>& GameEndpointPaths();

}  // namespace gameserver
