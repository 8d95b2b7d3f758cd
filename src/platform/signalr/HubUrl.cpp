/*
 * Takes a hub address apart and builds the request targets from the parts. ParseHubUrl lower-cases
 * the host and fills in a missing port and path, and the other functions count on that: hostHeader
 * compares ports as text, and NegotiateTarget needs a path that is not empty. Parsing does not
 * apply the rule about plain http, so a caller has to ask IsAllowedHubUrl separately.
 */
#include "platform/signalr/HubUrl.h"

#include <cctype>

#include "platform/signalr/HubProtocol.h"

namespace platform::signalr {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 0x7F are where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// The port is left out only when it is the scheme's own: port 443 without TLS is still written.
// Host "::1" with port 8080 gives "[::1]:8080"; the brackets keep the address's colons apart from
// the port's.
std::string HubUrl::hostHeader() const {
    std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    bool defaultPort = (secure && port == "443") || (!secure && port == "80");
    return defaultPort ? name : name + ":" + port;
}

HubUrl ParseHubUrl(std::string_view text) {
    auto schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos) throw HubError("'" + std::string(text) + "' is not an absolute address");
    std::string scheme = Lower(text.substr(0, schemeEnd));
    HubUrl url;
    if (scheme == "https" || scheme == "wss")
        url.secure = true;
    else if (scheme != "http" && scheme != "ws")
        throw HubError("the address '" + std::string(text) + "' has the unsupported scheme '" + scheme + "'");

    std::string_view rest = text.substr(schemeEnd + 3);
    std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    // Cut before the search for a port, because user information may hold a colon of its own.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);

    std::string_view portText;
    // An IPv6 address is full of colons, so its port is looked for only behind the closing
    // bracket. Written without brackets, "::1" is split at its first colon and refused for having
    // no host.
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos)
            throw HubError("the address '" + std::string(text) + "' has a broken host");
        url.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') throw HubError("the address '" + std::string(text) + "' has a broken host");
            portText = after.substr(1);
        }
    } else {
        auto colon = authority.find(':');
        url.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (url.host.empty()) throw HubError("the address '" + std::string(text) + "' has no host");
    url.host = Lower(url.host);
    if (!portText.empty()) {
        // At most five characters, all digits, keep std::stoi from throwing or overflowing. A
        // colon with nothing after it never gets here and takes the default port.
        if (portText.size() > 5) throw HubError("the address '" + std::string(text) + "' has a broken port");
        for (char c : portText)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                throw HubError("the address '" + std::string(text) + "' has a broken port");
        if (std::stoi(std::string(portText)) > 65535)
            throw HubError("the address '" + std::string(text) + "' has a broken port");
        url.port = std::string(portText);
    } else {
        url.port = url.secure ? "443" : "80";
    }

    // The fragment goes first, so that a "?" inside it is not taken for the start of the query.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    auto question = rest.find('?');
    url.path = std::string(rest.substr(0, question));
    if (question != std::string_view::npos) url.query = std::string(rest.substr(question + 1));
    if (url.path.empty()) url.path = "/";
    return url;
}

// Path "/hub" with query "a=b" becomes "/hub/negotiate?a=b&negotiateVersion=1". An empty path
// would make back() undefined; ParseHubUrl always sets at least "/".
std::string NegotiateTarget(const HubUrl& hub) {
    std::string path = hub.path;
    if (path.back() != '/') path.push_back('/');
    path += "negotiate";
    std::string query = hub.query.empty() ? "negotiateVersion=1" : hub.query + "&negotiateVersion=1";
    return path + "?" + query;
}

std::string SocketTarget(const HubUrl& hub, std::string_view connectionToken) {
    // Encoding keeps a token's "+", "=" or "&" from changing the query: "a+b=" is sent as
    // "id=a%2Bb%3D". The hub's own query is passed on as it stands.
    std::string id = "id=" + PercentEncode(connectionToken);
    return hub.path + "?" + (hub.query.empty() ? id : hub.query + "&" + id);
}

std::string PercentEncode(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Reading bytes as unsigned keeps both hex indexes within 0 to 15; the UTF-8 bytes C3 A9
    // become "%C3%A9".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

bool IsLoopbackHost(std::string_view host) {
    std::string h = Lower(host);
    if (h == "localhost" || h == "::1" || h == "[::1]") return true;
    // Only digits and exactly three dots may follow, so a name such as "127.example.com" is not
    // taken for this machine, nor is the short form "127.1".
    if (h.rfind("127.", 0) != 0) return false;
    int dots = 0;
    for (char c : h) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return dots == 3;
}

bool IsAllowedHubUrl(const HubUrl& url) { return url.secure || IsLoopbackHost(url.host); }

}  // namespace platform::signalr
