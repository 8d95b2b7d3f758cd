/*
 * Dump turns a loaded Prefs into text with small formatters that write floats by their bits and
 * strings in Base64, so that equal lines mean equal values. AsLoaded works on such text alone,
 * whichever side printed it, and rewrites the lines that loading changes. A test therefore
 * compares Dump of a loaded record with AsLoaded of the dump of the stored one. The order of the
 * lines, the spaces and the newline at the end are all part of the format.
 */
#pragma once
// The prefs record as one line per field, in the form that the .NET check program prints, so that
// records read on both sides can be compared as text.
#include <cstdio>
#include <cstring>
#include <tuple>
#include <vector>
#include <string>

#include "maps/Prefs.h"
#include "platform/crypto/Crypto.h"

namespace prefs_dump {

// A missing string prints as null without quotes and an empty one as two quotes, so the two stay
// apart. Base64 has no commas or quotes, so a text cannot be taken for a separator: Hi gives
// "SGk=".
inline std::string Str(const std::optional<std::string>& s) {
    if (!s) return "null";
    return "\"" + platform::crypto::Base64Encode(platform::crypto::Bytes(*s)) + "\"";
}
inline std::string F(float f) {
    uint32_t bits;
    // The bits are printed, not a rounded decimal: 1.0f gives 3f800000, and 0.0f and -0.0f stay
    // different.
    std::memcpy(&bits, &f, 4);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08x", bits);
    return buffer;
}
inline std::string B(bool b) { return b ? "1" : "0"; }
inline std::string I(int32_t v) { return std::to_string(v); }

inline std::string Dict(const std::map<std::string, int32_t>& d) {
    std::string out = "{";
    // A size above 1 means that an entry follows the brace already and a comma is due. The map
    // walks in key order, so the order of adding does not show.
    for (const auto& [k, v] : d) out += (out.size() > 1 ? "," : "") + Str(k) + ":" + I(v);
    return out + "}";
}

template <typename R>
std::string Items(const std::vector<R>& items) {
    std::string out;
    for (const auto& r : items) {
        if (!out.empty()) out += ",";
        // A Saber prints as id/bought, such as 2/1; the other branch needs a record with name,
        // description, count and cost.
        if constexpr (std::is_same_v<R, Saber>) {
            out += I(r.id) + "/" + B(r.isBought);
        } else {
            out += Str(r.name) + "/" + Str(r.description) + "/" + I(r.count) + "/" + I(r.cost);
        }
    }
    return out;
}

inline std::string Dump(const Prefs& p) {
    std::string o;
    auto line = [&](const std::string& text) { o += text + "\n"; };
    line("hasAchiv=" + B(p.hasAchiv_Blinked) + B(p.hasAchiv_Uff) + B(p.hasAchiv_NewMapNewLife) + B(p.hasAchiv_ThatsMy) +
         B(p.hasAchiv_Hardcore) + B(p.hasAchiv_ShoppingSpree) + B(p.hasAchiv_MadeInChina) + B(p.hasAchiv_Terrible));
    line("options=" + B(p.postProcessing) + B(p.bloom) + " " + I(p.bloomQuality) + " " + I(p.bloomPower) + " " +
         B(p.sliceSound) + " " + F(p.sliceSoundVolume) + " " + B(p.sliceEffect) + B(p.menuMusic) + " " +
         I(p.trackTextSide) + " " + I(p.sortTracks) + " " + I(p.sortUsers) + " " + B(p.enableFingerPause) + " " +
         I(p.vibrationTime) + " " + F(p.musicSpeed) + " " + F(p.cubeSpeed) + " " + B(p.noArrows) + B(p.noLines));
    line("stage=" + I(p.selectedMapId) + " " + B(p.mapUnlocked0) + B(p.mapUnlocked1) + B(p.mapUnlocked2) +
         B(p.mapUnlocked3));
    line("coins=" + I(p.coins));
    line("_records=" + Dict(p._records));
    line("_states=" + Dict(p._states));
    line("showLeaderboardTip=" + B(p.showLeaderboardTip));
    line("prevPlay=" + std::to_string(p.prevPlay.raw));
    line("days=" + I(p.daysPlayed) + " " + I(p.lastPollId) + " " + Str(p.lastPollAnswer) + " " + B(p.shopTutorial));
    line("skillSelected=" + I(p.skillSelected));
    line("skills=" + Items(p.skills));
    line("selectedBooster=" + I(p.selectedBooster));
    line("boosters=" + Items(p.boosters));
    line("saberChoice=" + I(p.selectedSaber) + " " + I(p.selectedLeftSaberId) + " " + I(p.selectedRightSaberId));
    // Flags take one character each, so true, false, false gives 100 and the length shows how many
    // there are. Costs vary in digits and need commas.
    std::string bought, effects, costs;
    for (bool b : p.boughtSabers) bought += B(b);
    for (bool b : p.boughtSaberEffects) effects += B(b);
    for (int32_t c : p.saberEffectsCosts) costs += (costs.empty() ? "" : ",") + I(c);
    line("boughtSabers=" + bought);
    line("sabers=" + Items(p.sabers));
    line("colorPower=" + F(p.colorPower));
    line("selectedSaberEffect=" + I(p.selectedSaberEffect));
    line("boughtSaberEffects=" + effects);
    line("saberEffectsCosts=" + costs);
    line("showedEditorAvailableWindow=" + B(p.showedEditorAvailableWindow));
    return o;
}

// What a dump of a stored record shows once the game has loaded it: arrays at their default
// lengths (missing entries from the defaults) and, unless kept, `_records` empty.
inline std::string AsLoaded(const std::string& dump, bool keepRecords = false) {
    // Gives the stored entries the count of the fallback. Without list each character is an entry:
    // 11011 against 1000000 keeps its five and takes the last two from the fallback, giving
    // 1101100, while a longer text is cut.
    auto resized = [](const std::string& stored, const std::string& fallback, bool list) {
        if (!list)
            return stored.substr(0, std::min(stored.size(), fallback.size())) +
                   fallback.substr(std::min(stored.size(), fallback.size()));
        std::vector<std::string> a, b;
        auto split = [](const std::string& s, std::vector<std::string>& out) {
            std::size_t start = 0;
            // An empty text gives no entries here; without that check it would give one empty
            // entry, which would hide the first default.
            while (!s.empty() && start <= s.size()) {
                auto at = s.find(',', start);
                if (at == std::string::npos) at = s.size();
                out.push_back(s.substr(start, at - start));
                start = at + 1;
            }
        };
        split(stored, a);
        split(fallback, b);
        std::string out;
        // The fallback sets the count: 5 against 0,200000,15999 gives 5,200000,15999.
        for (std::size_t i = 0; i < b.size(); ++i) out += (i ? "," : "") + (i < a.size() ? a[i] : b[i]);
        return out;
    };
    // The defaults of Prefs in the form that Dump prints; they have to change together with the
    // defaults of the record.
    const std::tuple<const char*, const char*, bool> arrays[] = {{"boughtSabers=", "1000000", false},
                                                                 {"boughtSaberEffects=", "100", false},
                                                                 {"saberEffectsCosts=", "0,200000,15999", true}};
    std::string out;
    std::size_t start = 0;
    while (start < dump.size()) {
        // The text must end with a newline, as Dump's does, because the end of each line is looked
        // up without a check.
        auto end = dump.find('\n', start);
        std::string line = dump.substr(start, end - start);
        start = end + 1;
        if (!keepRecords && line.rfind("_records=", 0) == 0) line = "_records={}";
        for (const auto& [prefix, fallback, list] : arrays) {
            std::string name = prefix;
            if (line.rfind(name, 0) == 0) line = name + resized(line.substr(name.size()), fallback, list);
        }
        out += line + "\n";
    }
    return out;
}

}  // namespace prefs_dump
