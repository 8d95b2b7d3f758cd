#pragma once
// The map project record: what a ".kru" project file and a ".krz" archive hold.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maps/BeatCubeClass.h"
#include "maps/SerializableTypes.h"
#include "platform/serial/EnumNames.h"

// An editor bookmark; the game only carries it through.
class Bookmark {
public:
    static constexpr std::string_view kXmlName = "Bookmark";

    float time = 0;
    int32_t type = 0;
    SerializableColor color;

    Bookmark() = default;
    Bookmark(float time_, int32_t type_, SerializableColor color_) : time(time_), type(type_), color(color_) {}
    bool operator==(const Bookmark&) const = default;

    template <typename Self, typename Visit>
    static void Fields(Self& self, Visit&& field) {
        field("time", self.time);
        field("type", self.type);
        field("color", self.color);
    }
};

class Project {
public:
    static constexpr std::string_view kXmlName = "Project";

    enum class ImageExtension { Jpeg = 0, Png = 1 };
    enum class AudioExtension { Ogg = 0, Mp3 = 1 };

    std::optional<std::string> author;
    std::optional<std::string> name;
    int32_t mins = 0;
    int32_t secs = 0;
    std::optional<std::string> source;
    std::optional<std::string> creatorNick;
    // An old project's single difficulty is described by these two and its beats by beatCubeList.
    std::optional<std::string> difficultName = std::string("Standard");
    int32_t difficultStars = 4;
    bool hasImage = false;
    ImageExtension imageExtension = ImageExtension::Jpeg;
    std::optional<std::vector<uint8_t>> image;  // archives only
    AudioExtension audioExtension = AudioExtension::Ogg;
    std::optional<std::vector<uint8_t>> audioFile;  // archives only
    std::vector<BeatCubeClass> beatCubeList;
    std::vector<Bookmark> bookmarks;
    std::vector<Difficulty> difficulties;

    // author + "-" + name, untrimmed.
    std::string Trackname() const;
    // A project from before difficulties existed.
    bool IsLegacy() const { return difficulties.empty(); }

    // The file extension with its point: ".jpg" for Jpeg, ".png" otherwise; ".mp3" for Mp3,
    // ".ogg" otherwise.
    static std::string_view ToString(ImageExtension extension);
    static std::string_view ToString(AudioExtension extension);

    bool operator==(const Project&) const = default;

    template <typename Self, typename Visit>
    static void Fields(Self& self, Visit&& field) {
        field("author", self.author);
        field("name", self.name);
        field("mins", self.mins);
        field("secs", self.secs);
        field("source", self.source);
        field("creatorNick", self.creatorNick);
        field("difficultName", self.difficultName);
        field("difficultStars", self.difficultStars);
        field("hasImage", self.hasImage);
        field("imageExtension", self.imageExtension);
        field("image", self.image);
        field("audioExtension", self.audioExtension);
        field("audioFile", self.audioFile);
        field("beatCubeList", self.beatCubeList);
        field("bookmarks", self.bookmarks);
        field("difficulties", self.difficulties);
    }
};

constexpr auto EnumMembers(Project::ImageExtension) {
    using E = Project::ImageExtension;
    using M = platform::serial::EnumMember<E>;
    return std::array{M{E::Jpeg, "Jpeg"}, M{E::Png, "Png"}};
}

constexpr auto EnumMembers(Project::AudioExtension) {
    using E = Project::AudioExtension;
    using M = platform::serial::EnumMember<E>;
    return std::array{M{E::Ogg, "Ogg"}, M{E::Mp3, "Mp3"}};
}

class ProjectUpgrader {
public:
    // Turns an old single-difficulty project into one with a difficulty (id 0) holding its beats,
    // in the loaded record only; returns the same record.
    static Project& UpgradeToDifficulty(Project& legacyProject);
};

// The project file's text and back. Reading throws platform::xml::XmlError.
std::string WriteProjectXml(const Project& project);
Project ReadProjectXml(std::string_view text);
