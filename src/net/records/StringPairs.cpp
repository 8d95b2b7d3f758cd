/*
 * Keeps a string dictionary as a list of pairs, so a lookup is a linear scan over the entries.
 */
#include "net/records/StringPairs.h"

namespace GameNet {

// The pointer leads into Entries, so it holds only until that vector changes.
const std::string* StringDictionary::Find(const std::string& key) const {
    for (const StringPair& entry : Entries)
        if (entry.Key == key) return &entry.Value;
    return nullptr;
}

Json StringDictionary::ToJson() const {
    Json out = Json::object();
    // A key held twice in Entries would be written once with its last value, while Find returns
    // the first.
    for (const StringPair& entry : Entries) out[entry.Key] = entry.Value;
    return out;
}

StringDictionary StringDictionary::FromJson(const Json& json) {
    StringDictionary out;
    if (json.is_null()) return out;
    if (!json.is_object()) throw platform::json::JsonError("a dictionary should be an object");
    for (auto it = json.begin(); it != json.end(); ++it)
        out.Entries.push_back({it.key(), it->is_null() ? std::string() : platform::json::AsString(*it, it.key())});
    return out;
}

}  // namespace GameNet
