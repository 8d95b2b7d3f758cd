/*
 * Reads the few project fields the server needs from an archive's XML text and turns them into a
 * checked summary. The XML reader fills a ProjectHead through its Fields function; the names are
 * then trimmed and tested, audio is required, and difficulties and cover are taken over. A refusal
 * at any of these steps leaves as ArchiveError, so callers see a complete summary or none.
 */
#include "server/maps/MapArchive.h"

#include <array>

#include "platform/files/SafePath.h"
#include "platform/serial/EnumNames.h"
#include "platform/serial/Xml.h"
#include "platform/text/Trim.h"

namespace gameserver::maps {

namespace {

enum class ImageKind { Jpeg = 0, Png = 1 };
constexpr auto EnumMembers(ImageKind) {
    using M = platform::serial::EnumMember<ImageKind>;
    return std::array{M{ImageKind::Jpeg, "Jpeg"}, M{ImageKind::Png, "Png"}};
}

// One entry of the project's difficulty list. The member defaults are what remains for a field the
// reader does not set.
struct DifficultyHead {
    static constexpr std::string_view kXmlName = "Difficulty";
    std::optional<std::string> name;
    int32_t stars = 0;
    int32_t id = -1;
    template <typename Self, typename Visit>
    static void Fields(Self& self, Visit&& field) {
        field("name", self.name);
        field("stars", self.stars);
        field("id", self.id);
    }
};

// The parts of the project record the server needs; the reader skips the rest.
struct ProjectHead {
    static constexpr std::string_view kXmlName = "Project";
    std::optional<std::string> author;
    std::optional<std::string> name;
    std::optional<std::string> creatorNick;
    // This name and the star count below matter only for a project with an empty difficulty list.
    std::optional<std::string> difficultName = std::string("Standard");
    int32_t difficultStars = 4;
    bool hasImage = false;
    ImageKind imageExtension = ImageKind::Jpeg;
    std::optional<std::vector<uint8_t>> image;
    std::optional<std::vector<uint8_t>> audioFile;
    std::vector<DifficultyHead> difficulties;
    template <typename Self, typename Visit>
    static void Fields(Self& self, Visit&& field) {
        field("author", self.author);
        field("name", self.name);
        field("creatorNick", self.creatorNick);
        field("difficultName", self.difficultName);
        field("difficultStars", self.difficultStars);
        field("hasImage", self.hasImage);
        field("imageExtension", self.imageExtension);
        field("image", self.image);
        field("audioFile", self.audioFile);
        field("difficulties", self.difficulties);
    }
};

// Trims first and tests the trimmed text, so what is returned is exactly what was checked. A
// missing value is treated as empty text; `what` only words the error.
std::string Checked(const std::optional<std::string>& value, const char* what) {
    std::string trimmed(platform::text::TrimWhiteSpace(value.value_or("")));
    std::string why = platform::files::WhyUnsafeName(trimmed);
    if (!why.empty()) throw ArchiveError(std::string("the archive's ") + what + " may not name a map: " + why);
    return trimmed;
}

}  // namespace

ArchiveSummary ReadArchive(std::string_view text) {
    ProjectHead head;
    try {
        head = platform::xml::ReadDocument<ProjectHead>(text);
    } catch (const std::exception& e) {
        throw ArchiveError(std::string("not a map archive: ") + e.what());
    }
    ArchiveSummary summary;
    summary.author = Checked(head.author, "author");
    summary.name = Checked(head.name, "name");
    summary.nick = Checked(head.creatorNick, "mapper nick");
    // "A-B" with "C" and "A" with "B-C" would both give "A-B-C". With no '-' in the author, the
    // first '-' of a track name is where the author ends; the name itself may hold more.
    if (summary.author.find('-') != std::string::npos)
        throw ArchiveError("the archive's author holds a '-', which would split its track name elsewhere");
    // The parts passed on their own, but the joined text is a new name that has to pass as well.
    if (!platform::files::IsSafeName(summary.trackname()))
        throw ArchiveError("the archive's track name may not name a map");
    if (!head.audioFile || head.audioFile->empty()) throw ArchiveError("the archive holds no audio");
    if (head.difficulties.empty()) {
        // A project without a list becomes one difficulty with id 0, for example "Standard" with 4
        // stars when it gives neither value.
        summary.difficulties.push_back({head.difficultName.value_or("Standard"), head.difficultStars, 0});
    } else {
        for (const auto& d : head.difficulties) summary.difficulties.push_back({d.name.value_or(""), d.stars, d.id});
    }
    // The flag and non-empty bytes are both needed; otherwise the summary has no cover and an
    // empty cover type.
    if (head.hasImage && head.image && !head.image->empty()) {
        summary.cover = std::move(head.image);
        // The type follows the project's declared extension; the image bytes are not looked at.
        summary.coverType = head.imageExtension == ImageKind::Png ? "image/png" : "image/jpeg";
    }
    return summary;
}

}  // namespace gameserver::maps
