#pragma once
// How a map's names become folder and file names in the maps folder, and how a track name is cut
// back into author and name. Every place that finds a map on disk goes through these, so a map
// whose names carry surrounding spaces is found again wherever it is looked up.
#include <optional>
#include <string>
#include <string_view>

namespace ProjectManagement {

// The track folder's name where author and name are known: each trimmed of white space on its
// own, joined with "-". Either may hold "-" itself.
std::string LocalTrackName(std::string_view author, std::string_view name);
// The same where only the track name (author + "-" + name) is known: it is cut at its first "-",
// so this finds the folder only of a map whose author holds no "-".
std::string LocalTrackName(std::string_view trackname);
// The mapper folder's name for a nick: trimmed.
std::string LocalNick(std::string_view nick);

struct TracknameCut {
    std::string author;
    std::string name;
};

// Cuts at the first "-" only, so that author + "-" + name gives the text back; nothing when the
// text holds no "-". Nothing is trimmed.
std::optional<TracknameCut> CutTrackname(std::string_view text);

}  // namespace ProjectManagement
