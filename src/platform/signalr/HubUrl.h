#pragma once
// Hub addresses: split into the parts a socket needs, and the two addresses derived from the hub's
// (the negotiate request and the socket with its connection token).
#include <string>
#include <string_view>

namespace platform::signalr {

struct HubUrl {
    bool secure = false;  // https or wss
    std::string host;     // without brackets for IPv6
    std::string port;     // always set; 80 or 443 when the address leaves it out
    std::string path;     // starts with "/"
    std::string query;    // without "?", may be empty

    // "host" or "host:port" as the Host header wants it.
    std::string hostHeader() const;
    std::string target() const { return query.empty() ? path : path + "?" + query; }
};

// Accepts http, https, ws and wss addresses. Throws HubError for anything else.
HubUrl ParseHubUrl(std::string_view text);

// The negotiate request: "negotiate" joins the path, the version joins the query.
std::string NegotiateTarget(const HubUrl& hub);
// The socket's target: the hub's own with "id=<token>" added.
std::string SocketTarget(const HubUrl& hub, std::string_view connectionToken);

std::string PercentEncode(std::string_view text);

// 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackHost(std::string_view host);

// Plain http would carry the players' passwords in the clear, so a hub is reached over it only
// on this machine: true for https and wss, and for http and ws to a loopback host. The rule holds
// for the configured address and for every address a negotiation redirects to.
bool IsAllowedHubUrl(const HubUrl& url);
inline constexpr const char* kPlainHttpRefused =
    "plain http is allowed only for a loopback host; the server address must use https";

}  // namespace platform::signalr
