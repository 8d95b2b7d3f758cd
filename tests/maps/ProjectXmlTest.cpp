/*
 * Checks the XML form of a Project in both directions, and the upgrade that moves an old project's
 * beats into a Difficulty. Projects are either built in memory and sent through WriteProjectXml
 * and ReadProjectXml, or read from fixtures by Fixture. The broken-file cases start from a
 * document that reads well and change one thing in it, so a failure can be put down to that
 * change.
 */
#include <clocale>
#include <locale>
#include <cstring>

#include "ProjectDump.h"
#include "TestSupport.h"
#include "maps/Project.h"
#include "platform/files/Files.h"
#include "platform/files/SafePath.h"

namespace {

using platform::xml::XmlError;
using Type = BeatCubeClass::Type;

// Parse errors pass through as XmlError, which the truncated case relies on; a missing file throws
// from ReadWhole instead.
Project Fixture(const std::string& name) {
    return ReadProjectXml(maps_test::ReadWhole(testing_support::FixturePath("maps/" + name)));
}

TEST(ProjectXml, NullsAndEmptiesComeBackAsTheyWere) {
    Project nulls;
    // A new Project already holds "Standard" here, so the null has to be set by hand.
    nulls.difficultName.reset();
    nulls.difficulties.push_back(Difficulty{});
    Project empties;
    empties.author = empties.name = empties.source = empties.creatorNick = "";
    empties.image = std::vector<uint8_t>{};
    empties.audioFile = std::vector<uint8_t>{1, 2, 3};
    empties.difficulties.push_back(Difficulty{});
    empties.difficulties[0].name = "";

    Project nullsBack = ReadProjectXml(WriteProjectXml(nulls));
    EXPECT_FALSE(nullsBack.author.has_value());
    EXPECT_FALSE(nullsBack.difficulties[0].name.has_value());
    EXPECT_EQ(nullsBack.difficultName, "Standard");  // a left-out value reads as constructed
    // An optional holding an empty string or empty bytes differs from one without a value, so this
    // equality fails if an empty value comes back as null.
    EXPECT_EQ(ReadProjectXml(WriteProjectXml(empties)), empties);
}

// The old form keeps its beats and its difficulty's name and stars on the project itself. The
// upgrade gathers them into one Difficulty with id 0 and copies the beats instead of moving them.
TEST(ProjectXml, AnOldProjectReadsWithTheConstructedDefaultsAndConverts) {
    Project old = Fixture("old-project.kru");
    EXPECT_EQ(old.author, "Pioneer");
    EXPECT_EQ(old.name, "First Map");
    EXPECT_EQ(old.Trackname(), "Pioneer-First Map");
    EXPECT_EQ(old.difficultName, "Standard");
    EXPECT_EQ(old.difficultStars, 4);
    EXPECT_TRUE(old.IsLegacy());
    ASSERT_EQ(old.beatCubeList.size(), 2u);
    EXPECT_EQ(old.beatCubeList[1].subType, BeatCubeClass::SubType::UpLeft);
    EXPECT_EQ(old.beatCubeList[1].speed, 1.0f);

    ProjectUpgrader::UpgradeToDifficulty(old);
    ASSERT_EQ(old.difficulties.size(), 1u);
    const Difficulty& d = old.difficulties[0];
    EXPECT_EQ(d.name, "Standard");
    EXPECT_EQ(d.stars, 4);
    EXPECT_EQ(d.id, 0);
    EXPECT_EQ(d.speed, 1.0f);
    EXPECT_EQ(d.beatCubeList[0].lineLenght, 2.25f);
    EXPECT_TRUE(d.beatCubeList[0].linePoints.empty());
    EXPECT_EQ(old.beatCubeList.size(), 2u);  // the old list stays
}

TEST(ProjectXml, LegacyLinesConvertByTheirPoints) {
    Project legacy = Fixture("dotnet/legacy.kru");
    ProjectUpgrader::UpgradeToDifficulty(legacy);
    ASSERT_EQ(legacy.difficulties.size(), 1u);
    EXPECT_EQ(legacy.difficulties[0].name, "Normal");
    EXPECT_EQ(legacy.difficulties[0].stars, 5);
    // One row per beat, in the order of the fixture's list. The upgrade replaces a line's points
    // by a length and an end position, and the point list is empty afterwards.
    struct Expect {
        Type type;
        float lineLenght;
        int32_t lineEndRoad, lineEndLevel;
    } expected[] = {
        {Type::Point, 0, 0, 0},
        {Type::Line, 1.75f, 1, 1},  // three points: the length is the second point's z
        {Type::Line, 0.0f, 2, 0},   // a single point has no length to give
        {Type::Line, 1.5f, 0, 0},   // no points: kept as it was
    };
    const auto& beats = legacy.difficulties[0].beatCubeList;
    // Stops here if the counts differ, since the loop uses the beat's index to read the table.
    ASSERT_EQ(beats.size(), std::size(expected));
    for (std::size_t i = 0; i < beats.size(); ++i) {
        EXPECT_EQ(beats[i].type, expected[i].type) << i;
        EXPECT_EQ(beats[i].speed, 1.0f) << i;
        EXPECT_EQ(beats[i].lineLenght, expected[i].lineLenght) << i;
        EXPECT_EQ(beats[i].lineEndRoad, expected[i].lineEndRoad) << i;
        EXPECT_EQ(beats[i].lineEndLevel, expected[i].lineEndLevel) << i;
        EXPECT_TRUE(beats[i].linePoints.empty()) << i;
    }
}

TEST(ProjectXml, BrokenFilesFailAsAWhole) {
    EXPECT_THROW(Fixture("truncated.kru"), XmlError);
    std::string good = WriteProjectXml(Fixture("dotnet/full.kru"));
    // Each row swaps one text: enum names must match in case and cannot be given as numbers, an
    // integer takes no fraction, a bool takes no "yes", and the root must have its right name.
    struct Case {
        const char* from;
        const char* to;
    } cases[] = {
        {"<type>Dir</type>", "<type>dir</type>"},
        {"<subType>Random</subType>", "<subType>8</subType>"},
        {"<imageExtension>Png</imageExtension>", "<imageExtension>Gif</imageExtension>"},
        {"<mins>3</mins>", "<mins>3.5</mins>"},
        {"<hasImage>true</hasImage>", "<hasImage>yes</hasImage>"},
        {"<Project ", "<Projekt "},
    };
    for (const auto& c : cases) {
        std::string text = good;
        std::size_t at = text.find(c.from);
        // Guards the replace: if the fixture no longer held the text, find would give npos and
        // replace would throw out_of_range, hiding the cause.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::strlen(c.from), c.to);
        // The closing tag, 10 characters long, is renamed as well. Otherwise the document would
        // fail for mismatched tags and the check of the root name would go untested.
        if (std::string_view(c.from) == "<Project ") text.replace(text.rfind("</Project>"), 10, "</Projekt>");
        EXPECT_THROW(ReadProjectXml(text), XmlError) << c.to;
    }
}

TEST(ProjectXml, ExtensionsAndNames) {
    using I = Project::ImageExtension;
    using A = Project::AudioExtension;
    EXPECT_EQ(Project::ToString(I::Jpeg), ".jpg");
    EXPECT_EQ(Project::ToString(I::Png), ".png");
    // A value outside the enum falls back to .png, and for audio below to .ogg.
    EXPECT_EQ(Project::ToString(static_cast<I>(5)), ".png");
    EXPECT_EQ(Project::ToString(A::Mp3), ".mp3");
    EXPECT_EQ(Project::ToString(A::Ogg), ".ogg");
    EXPECT_EQ(Project::ToString(static_cast<A>(7)), ".ogg");
    Project p;
    p.name = "Song";
    // A null author counts as empty text, but the dash stays.
    EXPECT_EQ(p.Trackname(), "-Song");
    EXPECT_EQ(SerializableVector3(1.5f, -2, 0.1f).ToString(), "[1.5, -2, 0.1]");
    // Alpha is not carried over: 0.5 goes in and 1 comes out.
    EXPECT_EQ(static_cast<engine::Color>(SerializableColor(engine::Color(0.2f, 0.4f, 0.6f, 0.5f))),
              engine::Color(0.2f, 0.4f, 0.6f, 1.0f));
}

struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(ProjectXml, FloatsAreWrittenWithAPointWhateverTheLanguage) {
    // The C library's locale where one with a decimal comma is installed, and the C++ one always.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_ALL, name)) break;
    // The locale object takes ownership of the facet, so the new needs no delete.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    Project p;
    p.difficulties.push_back(Difficulty{});
    p.difficulties[0].speed = 1.25f;
    std::string text = WriteProjectXml(p);
    Project back = ReadProjectXml(text);
    // Both locales are put back before the checks, so a failed one cannot leave the decimal comma
    // on for later tests.
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
    EXPECT_NE(text.find("<speed>1.25</speed>"), std::string::npos);
    EXPECT_EQ(back.difficulties[0].speed, 1.25f);
}

}  // namespace
