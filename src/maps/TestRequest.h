#pragma once
// What the map editor asks of the game through "/data/moderation/request.json": play a project
// straight from the editor, or open a map placed for moderation.
#include <array>
#include <cstdint>
#include <string>

#include "platform/serial/EnumNames.h"
#include "platform/serial/JsonRecord.h"

namespace Testing {

enum class TestType { OwnMap = 0, ModerationMap = 1 };

constexpr auto EnumMembers(TestType) {
    using M = platform::serial::EnumMember<TestType>;
    return std::array{M{TestType::OwnMap, "OwnMap"}, M{TestType::ModerationMap, "ModerationMap"}};
}

class TestRequest {
public:
    TestType type = TestType::OwnMap;
    std::string trackname;  // author + "-" + name
    std::string filepath;   // the game sets it to the project file it opens
    int32_t difficultyId = 0;

    TestRequest() = default;
    TestRequest(TestType requestType, std::string track, int32_t difficulty)
        : type(requestType), trackname(std::move(track)), difficultyId(difficulty) {}

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("type", self.type);
        field("trackname", self.trackname);
        field("filepath", self.filepath);
        field("difficultyId", self.difficultyId);
    }
};

}  // namespace Testing
