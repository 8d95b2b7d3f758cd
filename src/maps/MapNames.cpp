#include "maps/MapNames.h"

#include "platform/text/Trim.h"

namespace ProjectManagement {

using platform::text::TrimWhiteSpace;

std::string LocalTrackName(std::string_view trackname) {
    std::string_view whole = TrimWhiteSpace(trackname);
    std::size_t dash = whole.find('-');
    if (dash == std::string_view::npos) return std::string(whole);
    std::string local(TrimWhiteSpace(whole.substr(0, dash)));
    local += '-';
    local += TrimWhiteSpace(whole.substr(dash + 1));
    return local;
}

std::string LocalTrackName(std::string_view author, std::string_view name) {
    std::string trackname(author);
    trackname += '-';
    trackname += name;
    return LocalTrackName(trackname);
}

std::string LocalNick(std::string_view nick) { return std::string(TrimWhiteSpace(nick)); }

std::optional<TracknameCut> CutTrackname(std::string_view text) {
    std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    return TracknameCut{std::string(text.substr(0, dash)), std::string(text.substr(dash + 1))};
}

}  // namespace ProjectManagement
