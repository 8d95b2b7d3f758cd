#pragma once
// What a lobby chat message looks like in its bubble: the text exactly as the sender typed it
// (a tag in a nick or a message is shown, never obeyed), the lobby members' nicks in the mention
// colour (the own nick bold), and web links shortened in the link colour. The links are kept
// beside the text with the letters they cover, so a tap finds its address without the address
// ever passing through the text's markup.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace InGame::Multiplayer::Lobby::Chat {

inline constexpr const char* kMentionColor = "#FFA600";
inline constexpr const char* kLinkColor = "#7F7FE5";
// Links longer than this are shown cut in the middle.
inline constexpr std::size_t kShortLinkLength = 43;

// A link in a shown text: its full address and the code points of the shown (tag-free) text
// that show it.
struct ChatLink {
    std::string address;
    int first = 0;
    int count = 0;
    bool operator==(const ChatLink&) const = default;
};

struct DecoratedText {
    std::string rich;  // for a text widget with rich text on
    std::vector<ChatLink> links;
    int shownLength = 0;  // code points the widget shows
};

// The text as a rich-text widget shows it, letter for letter: every "<" is followed by an
// invisible word joiner, so no tag the text holds is read as one.
std::string EscapeRichText(std::string_view text);

// Letters compared without regard to case, as the lobby compares nicks: ASCII, Latin-1 and
// Cyrillic letters folded to lower case, every other byte as it is. Keeps the byte length.
std::string FoldCase(std::string_view text);
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

// Byte ranges of the web links in a text ("http://", "https://" or "www." and a host with a dot).
std::vector<std::pair<std::size_t, std::size_t>> FindLinks(const std::string& text);
// The link as shown: whole up to 43 characters, else its first 30, "..." and its last 10.
std::string ShortLink(const std::string& link);
// The address a tap on the link opens: http and https links as they are, a "www." link over
// https; anything else opens nothing.
std::optional<std::string> OpenableAddress(const std::string& link);

// Decorates a message: mentions of `nicks` (in member order, a later nick never inside an earlier
// mention or a link; written as the lobby spells them) and links, everything escaped. Link
// letters are counted from `shownOffset`, for a text appended to an earlier one.
DecoratedText Decorate(const std::string& text, const std::vector<std::string>& nicks, const std::string& ownNick,
                       int shownOffset = 0);

}  // namespace InGame::Multiplayer::Lobby::Chat
