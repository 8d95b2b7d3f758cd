/*
 * Writes the server's records as JSON objects under the keys the game reads, and reads a tutorial
 * result from JSON. Enums travel as their integer values. TutorialResult::FromJson checks shape,
 * sizes and signs while it reads and throws at the first breach, so a caller gets a complete
 * record or none. Its ToJson adds an accuracy for each step, which is computed there and not
 * stored.
 */
#include "server/domain/ServerRecords.h"

#include <cmath>

namespace gameserver::records {

namespace pj = platform::json;

Json LeaderboardItem::ToJson() const {
    Json out = Json::object();
    out["nick"] = Nick;
    out["place"] = Place;
    out["playCount"] = PlayCount;
    out["slicedCount"] = SlicedCount;
    out["missedCount"] = MissedCount;
    out["rp"] = RP;
    out["score"] = Score;
    out["grade"] = int32_t(Grade);
    out["mods"] = int32_t(Mods);
    return out;
}

Json ReplaySendData::ToJson() const {
    Json out = Json::object();
    out["grade"] = int32_t(Grade);
    out["rp"] = pj::FloatJson(RP);
    out["coins"] = Coins;
    return out;
}

Json ChatGroupData::ToJson() const {
    Json out = Json::object();
    out["name"] = Name;
    return out;
}

Json ChatMessage::ToJson() const {
    Json out = Json::object();
    out["nick"] = nick;
    out["message"] = message;
    out["role"] = int32_t(role);
    out["groupName"] = groupName;
    return out;
}

TutorialResult TutorialResult::FromJson(const Json& json) {
    if (!json.is_object()) throw pj::JsonError("a tutorial result should be an object");
    TutorialResult result;
    pj::Read(json, "AllSliced", result.AllSliced);
    pj::Read(json, "AllMissed", result.AllMissed);
    const Json* steps = pj::FindMember(json, "Steps");
    // A missing or null list leaves Steps empty; any other type that is not a list throws.
    if (steps && !steps->is_null()) {
        if (!steps->is_array()) throw pj::JsonError("'Steps' should be a list");
        // Checked before the loop, so an overlong list is refused before a step is copied.
        if (steps->size() > 64) throw pj::JsonError("a tutorial has at most 64 steps");
        for (const Json& item : *steps) {
            if (!item.is_object()) throw pj::JsonError("a tutorial step should be an object");
            TutorialStep step;
            pj::Read(item, "Name", step.Name);
            pj::Read(item, "Sliced", step.Sliced);
            pj::Read(item, "Missed", step.Missed);
            // The size counts bytes, so a name in UTF-8 with accents or non-Latin letters reaches
            // the limit with fewer than 64 characters.
            if (step.Name.size() > 64) throw pj::JsonError("a tutorial step's name is longer than 64 bytes");
            if (step.Sliced < 0 || step.Missed < 0) throw pj::JsonError("a tutorial step counts below 0");
            result.Steps.push_back(std::move(step));
        }
    }
    if (result.AllSliced < 0 || result.AllMissed < 0) throw pj::JsonError("a tutorial result counts below 0");
    return result;
}

Json TutorialResult::ToJson() const {
    Json out = Json::object();
    out["AllSliced"] = AllSliced;
    out["AllMissed"] = AllMissed;
    Json steps = Json::array();
    for (const auto& step : Steps) {
        Json item = Json::object();
        item["Name"] = step.Name;
        item["Sliced"] = step.Sliced;
        item["Missed"] = step.Missed;
        // Widened before adding, since two large int32_t counts could overflow their own type.
        int64_t all = int64_t(step.Sliced) + step.Missed;
        // JSON has no number for NaN, so a step without beats gets the text instead of 0 / 0. With
        // 3 cut and 1 missed the accuracy is 0.75.
        item["Accuracy"] = all > 0 ? pj::FloatJson(float(step.Sliced) / float(all)) : Json("NaN");
        steps.push_back(std::move(item));
    }
    out["Steps"] = std::move(steps);
    return out;
}

}  // namespace gameserver::records
