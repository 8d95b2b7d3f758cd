#pragma once
// The map catalogue: map groups (one track with its mappers), single maps and difficulties as the
// maps database lists them and as the maps folder and the own music give them. The identity of a
// map and its difficulty (net/records/MapRecords.h) sit with the records the server shares, since
// lobbies pass them around. Their JSON form is declared once per record
// (platform/serial/JsonRecord.h).
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/serial/DateTime.h"
#include "platform/serial/EnumNames.h"
#include "net/records/MapRecords.h"
#include "platform/serial/JsonRecord.h"

namespace InGame::Models {

// A list of the catalogue read from JSON: a null item is skipped with a warning rather than
// failing the whole reply.
template <typename Item>
std::vector<Item> ListFromJson(const platform::json::Json& array, std::string_view context = "list");

// A list field read through ListFromJson; written as any list. A record is visited without const
// only to be read. Its items are read in the declared form, which for these items (numbers and
// texts) reads the hub's form alike.
template <typename Item>
struct NullSkippingList {
    std::vector<Item>* list;
};

template <typename Visit, typename List>
void ListField(Visit& field, std::string_view name, List& list) {
    if constexpr (!std::is_const_v<List>) {
        NullSkippingList<typename List::value_type> skipping{&list};
        field(name, skipping);
    } else {
        field(name, list);
    }
}

void WarnNullItem(std::string_view context);

}  // namespace InGame::Models

template <typename Item>
struct platform::json::JsonAdapter<InGame::Models::NullSkippingList<Item>> {
    static Json Write(const InGame::Models::NullSkippingList<Item>& value) { return ToJson(*value.list); }
    static void Read(const Json& value, std::string_view context, InGame::Models::NullSkippingList<Item>& out) {
        *out.list = InGame::Models::ListFromJson<Item>(value, context);
    }
};

namespace InGame::Models {

template <typename Item>
std::vector<Item> ListFromJson(const platform::json::Json& array, std::string_view context) {
    if (!array.is_array()) throw platform::json::JsonError("'" + std::string(context) + "' should be an array");
    std::vector<Item> items;
    items.reserve(array.size());
    for (const platform::json::Json& item : array) {
        if (item.is_null()) {
            WarnNullItem(context);
            continue;
        }
        Item value{};
        platform::json::FromJson(item, context, value);
        items.push_back(std::move(value));
    }
    return items;
}

}  // namespace InGame::Models

namespace InGame::Models {

using platform::serial::DateTime;
using ProjectManagement::DifficultyInfo;
using ProjectManagement::GroupType;

class MapsData;
class OwnMapsData;

// A published map with its difficulties and statistics.
class FullMapData : public BasicMapData {
public:
    int32_t downloads = 0;
    std::vector<DifficultyInfo> Difficulties;
    DateTime PublishTime = platform::serial::kNoDate;

    FullMapData() = default;
    explicit FullMapData(const MapsData& group);

    int32_t Downloads() const { return downloads; }
    int32_t PlayCount() const;
    int32_t Likes() const;
    int32_t Dislikes() const;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        BasicMapData::JsonFields(self, field);
        field("downloads", self.downloads);
        ListField(field, "Difficulties", self.Difficulties);
        field("PublishTime", self.PublishTime);
    }
};

// A player's own audio file as a map.
class OwnMapData : public FullMapData {
public:
    std::string Filepath;

    OwnMapData() { MapType = GroupType::Own; }
    explicit OwnMapData(const OwnMapsData& group);

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        FullMapData::JsonFields(self, field);
        field("Filepath", self.Filepath);
    }
};

// One track with the nicks of all its mappers.
class MapsData {
public:
    std::string Author;
    std::string Name;
    GroupType MapType = GroupType::Author;
    bool IsApproved = false;
    int32_t Downloads = 0;
    int32_t PlayCount = 0;
    int32_t Launches = 0;
    int32_t Likes = 0;
    int32_t Dislikes = 0;
    DateTime UpdateTime = platform::serial::kNoDate;
    std::vector<std::string> MappersNicks;

    virtual ~MapsData() = default;

    std::string Trackname() const { return Author + "-" + Name; }
    // Changed at most 5 days before now.
    bool IsNew() const {
        return IsNew(std::chrono::time_point_cast<platform::serial::Ticks>(std::chrono::system_clock::now()));
    }
    bool IsNew(DateTime now) const;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Author", self.Author);
        field("Name", self.Name);
        field("MapType", self.MapType);
        field("IsApproved", self.IsApproved);
        field("Downloads", self.Downloads);
        field("PlayCount", self.PlayCount);
        field("Launches", self.Launches);
        field("Likes", self.Likes);
        field("Dislikes", self.Dislikes);
        field("UpdateTime", self.UpdateTime);
        ListField(field, "MappersNicks", self.MappersNicks);
    }
};

class OwnMapsData : public MapsData {
public:
    std::string Filepath;

    OwnMapsData() { MapType = GroupType::Own; }

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        MapsData::JsonFields(self, field);
        field("Filepath", self.Filepath);
    }
};

}  // namespace InGame::Models

namespace DatabaseManagement {

// The four group lists the menu shows; rebuilt at every menu start. Own groups are OwnMapsData.
class DatabaseContainer {
public:
    using Groups = std::vector<std::shared_ptr<InGame::Models::MapsData>>;
    Groups approvedGroups;
    Groups allGroups;
    Groups DownloadedGroups;
    Groups OwnGroups;
};

}  // namespace DatabaseManagement
