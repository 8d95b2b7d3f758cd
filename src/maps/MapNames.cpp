/*
 * Turns author, track and mapper names into trimmed folder names and cuts track names at their
 * first dash.
 */
#include "maps/MapNames.h"

#include "platform/text/Trim.h"

namespace ProjectManagement {

using platform::text::TrimWhiteSpace;

std::string LocalTrackName(std::string_view author, std::string_view name) {
    std::string local(TrimWhiteSpace(author));
    local += '-';
    local += TrimWhiteSpace(name);
    return local;
}

std::string LocalTrackName(std::string_view trackname) {
    std::string_view whole = TrimWhiteSpace(trackname);
    std::size_t dash = whole.find('-');
    if (dash == std::string_view::npos) return std::string(whole);
    // The two halves are trimmed again on their own: " Foo - Bar " becomes "Foo-Bar". With no
    // dash, the trimmed text itself is the name.
    return LocalTrackName(whole.substr(0, dash), whole.substr(dash + 1));
}

std::string LocalNick(std::string_view nick) { return std::string(TrimWhiteSpace(nick)); }

std::optional<TracknameCut> CutTrackname(std::string_view text) {
    std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    return TracknameCut{std::string(text.substr(0, dash)), std::string(text.substr(dash + 1))};
}

}  // namespace ProjectManagement
