#pragma once
// The string pairs and string dictionaries that hub results carry (the tutorial's maps, as track
// name and mapper nick): a pair is an object with "key" and "value"; a dictionary is an object whose
// member names are the keys, kept here in the server's order.
#include <string>
#include <vector>

#include "net/records/RecordJson.h"

namespace GameNet {

class StringPair {
public:
    std::string Key;
    std::string Value;

    bool operator==(const StringPair&) const = default;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Key", self.Key);
        field("Value", self.Value);
    }
    Json ToJson() const { return platform::json::ToHubJson(*this); }
    static StringPair FromJson(const Json& json) { return platform::json::FromHubJson<StringPair>(json, "pair"); }
};

class StringDictionary {
public:
    std::vector<StringPair> Entries;  // in the server's order, each key once

    // The value of `key`, or null.
    const std::string* Find(const std::string& key) const;

    Json ToJson() const;
    // A null dictionary is an empty one. Throws platform::json::JsonError for anything but an
    // object of strings.
    static StringDictionary FromJson(const Json& json);
};

}  // namespace GameNet
