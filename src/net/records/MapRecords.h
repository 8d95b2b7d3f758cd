#pragma once
// The identity of one map and of one of its difficulties, as the catalogue lists them and as
// lobbies pass them around over the hub. They sit here, below the catalogue (maps/MapCatalogue.h),
// because the game server keeps a lobby's chosen map too.
#include <array>
#include <cstdint>
#include <string>

#include "platform/serial/EnumNames.h"
#include "platform/serial/JsonRecord.h"

namespace ProjectManagement {

enum class GroupType { Author = 0, Own = 1, Tutorial = 2 };

constexpr auto EnumMembers(GroupType) {
    using M = platform::serial::EnumMember<GroupType>;
    return std::array{M{GroupType::Author, "Author"}, M{GroupType::Own, "Own"}, M{GroupType::Tutorial, "Tutorial"}};
}

class DifficultyInfo {
public:
    std::string name;
    int32_t stars = 0;
    int32_t id = -1;
    int32_t downloads = 0;
    int32_t playCount = 0;
    int32_t likes = 0;
    int32_t dislikes = 0;

    bool operator==(const DifficultyInfo&) const = default;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("name", self.name);
        field("stars", self.stars);
        field("id", self.id);
        field("downloads", self.downloads);
        field("playCount", self.playCount);
        field("likes", self.likes);
        field("dislikes", self.dislikes);
    }
};

}  // namespace ProjectManagement

namespace InGame::Models {

using ProjectManagement::DifficultyInfo;
using ProjectManagement::GroupType;

class MapsData;

// The identity of one map: a track by one mapper.
class BasicMapData {
public:
    std::string Author;
    std::string Name;
    std::string MapperNick;
    bool IsApproved = false;
    GroupType MapType = GroupType::Author;

    BasicMapData() = default;
    // Defined with the catalogue (maps/MapCatalogue.cpp), which the server does not link.
    explicit BasicMapData(const MapsData& group);
    virtual ~BasicMapData() = default;

    std::string Trackname() const { return Author + "-" + Name; }

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Author", self.Author);
        field("Name", self.Name);
        field("MapperNick", self.MapperNick);
        field("IsApproved", self.IsApproved);
        field("MapType", self.MapType);
    }
};

}  // namespace InGame::Models
