#pragma once
// One beat of a difficulty and the difficulty itself, as they lie in the project file.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "maps/SerializableTypes.h"
#include "platform/serial/EnumNames.h"

class BeatCubeClass {
public:
    static constexpr std::string_view kXmlName = "BeatCubeClass";

    enum class Type { Point = 0, Dir = 1, Line = 2, Bomb = 3 };
    // The way the finger must move; the arrow is turned by value x 45 degrees.
    enum class SubType {
        Down = 0,
        DownRight = 1,
        Right = 2,
        UpRight = 3,
        Up = 4,
        UpLeft = 5,
        Left = 6,
        DownLeft = 7,
        Random = 8
    };

    float time = 0;
    int32_t road = 0;   // lane 0..3 from the left; -1 lets the spawner pick one
    int32_t level = 0;  // 0 lower row, anything else upper row
    float speed = 1;
    Type type = Type::Point;
    SubType subType = SubType::Down;
    int32_t saberType = 0;  // -1 left, 1 right, 0 either
    float lineLenght = 0;   // the file's spelling
    int32_t lineEndRoad = 0;
    int32_t lineEndLevel = 0;
    // Old hold lines: the length is the z of the second point, the end lies in the start lane.
    std::vector<SerializableVector3> linePoints;

    BeatCubeClass() = default;
    BeatCubeClass(float time_, int32_t road_, Type type_) : time(time_), road(road_), type(type_) {}
    BeatCubeClass(float time_, int32_t road_, Type type_, std::span<const engine::Vector3> points);

    // A copy with its own point list: beats are values here, so a clone never changes the original.
    BeatCubeClass Clone() const { return *this; }

    bool operator==(const BeatCubeClass&) const = default;

    template <typename Self, typename Visit>
    static void Fields(Self& self, Visit&& field) {
        field("time", self.time);
        field("road", self.road);
        field("level", self.level);
        field("speed", self.speed);
        field("type", self.type);
        field("subType", self.subType);
        field("saberType", self.saberType);
        field("lineLenght", self.lineLenght);
        field("lineEndRoad", self.lineEndRoad);
        field("lineEndLevel", self.lineEndLevel);
        field("linePoints", self.linePoints);
    }
};

constexpr auto EnumMembers(BeatCubeClass::Type) {
    using T = BeatCubeClass::Type;
    using M = platform::serial::EnumMember<T>;
    return std::array{M{T::Point, "Point"}, M{T::Dir, "Dir"}, M{T::Line, "Line"}, M{T::Bomb, "Bomb"}};
}

constexpr auto EnumMembers(BeatCubeClass::SubType) {
    using S = BeatCubeClass::SubType;
    using M = platform::serial::EnumMember<S>;
    return std::array{
        M{S::Down, "Down"},    M{S::DownRight, "DownRight"}, M{S::Right, "Right"}, M{S::UpRight, "UpRight"},
        M{S::Up, "Up"},        M{S::UpLeft, "UpLeft"},       M{S::Left, "Left"},   M{S::DownLeft, "DownLeft"},
        M{S::Random, "Random"}};
}

class Difficulty {
public:
    static constexpr std::string_view kXmlName = "Difficulty";

    std::optional<std::string> name;
    int32_t stars = 0;
    int32_t id = -1;
    float speed = 1;
    std::vector<BeatCubeClass> beatCubeList;

    bool operator==(const Difficulty&) const = default;

    template <typename Self, typename Visit>
    static void Fields(Self& self, Visit&& field) {
        field("name", self.name);
        field("stars", self.stars);
        field("id", self.id);
        field("speed", self.speed);
        field("beatCubeList", self.beatCubeList);
    }
};
