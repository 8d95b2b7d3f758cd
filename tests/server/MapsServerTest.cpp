// The server's maps endpoints over real loopback sockets, its catalogue and its multipart reader.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "net/records/AccountRecords.h"
#include "platform/serial/DateTime.h"
#include "server/GameServer.h"
#include "server/Multipart.h"
#include "server/RawHubClient.h"
#include "server/maps/MapArchive.h"
#include "server/maps/MapsCatalogue.h"
#include "server/maps/MapsRoutes.h"

using namespace gameserver;
namespace pj = platform::json;

namespace {

// A map archive as the server reads it; the audio is a stand-in (the server never plays it).
std::string Archive(const std::string& author, const std::string& name, const std::string& nick,
                    const std::vector<std::pair<int, std::string>>& difficulties = {{0, "Easy"}, {1, "Hard"}},
                    bool cover = false) {
    // The three names go into the XML unescaped, so the caller passes XML text. An author meant to
    // be "A&B" has to be given as "A&amp;B", or the archive would not parse.
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Project>\n<author>" + author + "</author><name>" +
                      name + "</name><creatorNick>" + nick + "</creatorNick>";
    // The image is base64 text. The server has to hand back its decoded bytes, which
    // CoversAndArchivesAreServedAsStored compares with the eight-byte PNG signature.
    if (cover) xml += "<hasImage>true</hasImage><imageExtension>Png</imageExtension><image>iVBORw0KGgo=</image>";
    // Written for every archive, because the catalogue refuses a map that has no audio.
    xml += "<audioFile>T2dnUw==</audioFile><difficulties>";
    // Ids come from the caller and not from the position in the list, so a test can leave gaps,
    // such as 0 and 2 with 1 gone.
    for (const auto& [id, title] : difficulties)
        xml += "<Difficulty><name>" + title + "</name><stars>3</stars><id>" + std::to_string(id) +
               "</id><speed>1</speed><beatCubeList><BeatCubeClass><time>1</time></BeatCubeClass></beatCubeList>"
               "</Difficulty>";
    return xml + "</difficulties></Project>";
}

// Runs a real server for each test, together with a second catalogue over the same store. Tests
// arrange data through the catalogue and mostly look at it through HTTP replies, so they also show
// that the server sees what the catalogue wrote.
class MapsServerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        server = std::make_unique<GameServer>();
        server->Start();
        // Built on the running server's store, so the server must exist first and must outlive it.
        catalogue = std::make_unique<maps::MapsCatalogue>(server->store());
    }
    void TearDown() override {
        // Goes before the server because it works on the server's store. The members are declared
        // in the order that gives the same sequence if they are destroyed without TearDown.
        catalogue.reset();
        server.reset();
        EngineTest::TearDown();
    }
    // Uses a new client for each request. The target is sent as given, so callers do the
    // percent-encoding themselves.
    RawHubClient::Response Get(const std::string& target) {
        return RawHubClient(server->port()).Request("GET", target);
    }

    std::unique_ptr<GameServer> server;
    std::unique_ptr<maps::MapsCatalogue> catalogue;
};

TEST_F(MapsServerTest, VersionAndMessageReplies) {
    EXPECT_EQ(Get("/Builds/GetGameVersion").body, "0.1.0");
    EXPECT_EQ(Get("/Database/GetMessage").body, maps::kWelcomeMessage);
    EXPECT_NE(std::string(maps::kWelcomeMessage).find('|'), std::string::npos);
    // The texts change while the server runs, and the next two requests must already show them
    // without a restart.
    catalogue->SetText("game_version", "0.2.5 (spring)");
    catalogue->SetText("message", "Warning|Maintenance at 20:00");
    EXPECT_EQ(Get("/Builds/GetGameVersion").body, "0.2.5 (spring)");
    EXPECT_EQ(Get("/Database/GetMessage").body, "Warning|Maintenance at 20:00");
}

TEST_F(MapsServerTest, DatabaseRepliesUseErrTextsTruthTextsAndTicks) {
    catalogue->Publish(Archive("A&amp;B", "Song", "m&amp;1"), true);  // XML text for "A&B" and "m&1"
    struct Case {
        std::string target;
        int status;
        std::string body;  // exact, or the start of the body when it ends with "*"
    };
    // Names are escaped twice in these targets. URL decoding turns "%2526" into "%26" and
    // "%25amp%25" into "%amp%", and both then become "&", so either spelling finds "A&B-Song". The
    // rows run in order on one published map. Some refusals come with status 200, so the "[ERR]"
    // text is what tells them from success.
    std::vector<Case> cases = {
        {"/Database/GetMapsWithResult?trackname=No-Such", 200, "[ERR] Group has been deleted"},
        {"/Database/GetMap?trackname=No-Such&nick=x", 404, "[ERR] Map not found"},
        {"/Database/GetMap?trackname=A%2526B-Song", 400, "[ERR] *"},
        {"/Database/DoesMapExist?trackname=A%2526B-Song&nick=m%25261", 200, "True"},
        {"/Database/DoesMapExist?trackname=A%25amp%25B-Song&nick=m%25amp%251", 200, "True"},
        {"/Database/DoesMapExist?trackname=A-Song&nick=m%25261", 200, "False"},
        {"/Database/HasUpdateForMap?trackname=A%25amp%25B-Song&nick=m%25261&utcTicks=0", 200, "True"},
        {"/Database/HasUpdateForMap?trackname=A%25amp%25B-Song&nick=m%25261&utcTicks=3155378975999999999", 200,
         "False"},
        {"/Database/HasUpdateForMap?trackname=A%25amp%25B-Song&nick=m%25261&utcTicks=soon", 400, "[ERR] *"},
        {"/Database/SetDifficultyStatistics?trackname=A%25amp%25B-Song&nick=m%25261&difficultyId=1&key=like", 200,
         "OK"},
        {"/Database/SetDifficultyStatistics?trackname=A%25amp%25B-Song&nick=m%25261&difficultyId=1&key=love", 200,
         "[ERR] *"},
        {"/Database/SetDifficultyStatistics?trackname=A%25amp%25B-Song&nick=m%25261&difficultyId=9&key=play", 200,
         "[ERR] *"},
        {"/Maps/Download?trackname=No-Such&nick=x", 404, "[ERR] Map not found"},
        {"/Database/GetCover?trackname=No-Such&nick=x", 200, ""},
        {"/WebAPI/GetAvatar?nick=nobody", 200, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto r = Get(c.target);
        EXPECT_EQ(r.status, c.status);
        // A trailing "*" asks for a prefix match: rfind with start position 0 can only match at
        // the beginning, and returns 0 when it does. The empty check comes first because back() on
        // an empty string is undefined, and an empty expectation is then compared exactly.
        if (!c.body.empty() && c.body.back() == '*')
            EXPECT_EQ(r.body.rfind(c.body.substr(0, c.body.size() - 1), 0), 0u) << r.body;
        else
            EXPECT_EQ(r.body, c.body);
    }
    // Read after the loop, so it shows what the statistics rows left behind. The "like" counted
    // once, while the refused "love" and the unknown difficulty 9 added nothing.
    pj::Json map = pj::Parse(Get("/Database/GetMap?trackname=A%2526B-Song&nick=m%25261").body);
    EXPECT_EQ(map["Difficulties"][1]["likes"], 1);
    // The reply carries the plain nick, neither XML-escaped nor percent-escaped.
    EXPECT_EQ(map["MapperNick"], "m&1");
    EXPECT_TRUE(platform::serial::ParseIso8601(map["PublishTime"].get<std::string>()).has_value());
}

TEST_F(MapsServerTest, GroupsGatherAllMappersOfATrackAndTheApprovedListOnlyApprovedOnes) {
    // Two mappers share the track Art-Tune and only the first is approved, while Other-Piece has
    // no approved map. That gives two groups from three maps.
    catalogue->Publish(Archive("Art", "Tune", "one"), true);
    catalogue->Publish(Archive("Art", "Tune", "two"), false);
    catalogue->Publish(Archive("Other", "Piece", "one"), false);
    pj::Json all = pj::Parse(Get("/Database/GetGroupsExtended").body);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["Author"], "Art");
    EXPECT_EQ(all[0]["MappersNicks"], pj::Json::array({"one", "two"}));
    // One approved map is enough to mark the whole group approved, even though the map by "two" is
    // not.
    EXPECT_EQ(all[0]["IsApproved"], true);
    EXPECT_EQ(all[1]["IsApproved"], false);
    pj::Json approved = pj::Parse(Get("/Moderation/GetApprovedGroups").body);
    ASSERT_EQ(approved.size(), 1u);
    // The approved list filters mappers as well as groups, so "two" is missing here although the
    // full list names it.
    EXPECT_EQ(approved[0]["MappersNicks"], pj::Json::array({"one"}));
    // Asking for a track's maps does not filter by approval, so both mappers' maps come back.
    pj::Json maps = pj::Parse(Get("/Database/GetMapsWithResult?trackname=Art-Tune").body);
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[1]["MapperNick"], "two");
    EXPECT_EQ(maps[1]["Difficulties"].size(), 2u);
}

TEST_F(MapsServerTest, RepublishingKeepsTheStatisticsOfTheDifficultiesThatRemain) {
    catalogue->Publish(Archive("Art", "Tune", "one", {{0, "Easy"}, {1, "Hard"}}), true);
    ASSERT_TRUE(catalogue->CountStatistic("Art-Tune", "one", 0, "play"));
    ASSERT_TRUE(catalogue->CountStatistic("Art-Tune", "one", 1, "like"));
    // Difficulty id -1 addresses the map as a whole. A download is counted there, while a play
    // needs a real difficulty and is refused in the next check.
    ASSERT_TRUE(catalogue->CountStatistic("Art-Tune", "one", -1, "download"));
    EXPECT_FALSE(catalogue->CountStatistic("Art-Tune", "one", -1, "play"));
    // Statistics follow the difficulty id and not its title. Id 0 keeps its one play under the new
    // name "Easy+", id 1 disappears along with its like, and id 2 starts at zero. Passing nullopt
    // leaves the earlier approval as it was.
    catalogue->Publish(Archive("Art", "Tune", "one", {{0, "Easy+"}, {2, "Expert"}}), std::nullopt);
    pj::Json map = *catalogue->Map("Art-Tune", "one");
    EXPECT_EQ(map["IsApproved"], true);
    EXPECT_EQ(map["downloads"], 1);
    ASSERT_EQ(map["Difficulties"].size(), 2u);
    EXPECT_EQ(map["Difficulties"][0]["name"], "Easy+");
    EXPECT_EQ(map["Difficulties"][0]["playCount"], 1);
    EXPECT_EQ(map["Difficulties"][1]["id"], 2);
    EXPECT_EQ(map["Difficulties"][1]["likes"], 0);
    // The same track and nick replace the stored map instead of adding a second one.
    EXPECT_EQ(catalogue->MapCount(), 1);
}

TEST_F(MapsServerTest, ArchivesWithNamesThatCannotNameAMapAreRefused) {
    // Each row spoils a single part and keeps the other two valid. A dash in the author is refused
    // because track names join author and name with a dash, so "Dash-Author-Song" could be split
    // in two places.
    for (const auto& [author, name, nick] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"", "Song", "m"},
                                                                        {"A", "..", "m"},
                                                                        {"A", "So/ng", "m"},
                                                                        {"A", "Song", ""},
                                                                        {"Dash-Author", "Song", "m"},
                                                                        {"A", "Song", "m\x01"}}) {
        SCOPED_TRACE(author + "|" + name + "|" + nick);
        EXPECT_THROW(catalogue->Publish(Archive(author, name, nick), true), maps::ArchiveError);
    }
    EXPECT_THROW(catalogue->Publish("not xml at all", true), maps::ArchiveError);
    EXPECT_THROW(
        catalogue->Publish("<Project><author>A</author><name>B</name><creatorNick>m</creatorNick></Project>", true),
        maps::ArchiveError);  // no audio
    // A refused archive must leave nothing behind, not even a partly stored map.
    EXPECT_EQ(catalogue->MapCount(), 0);
}

TEST_F(MapsServerTest, CoversAndArchivesAreServedAsStored) {
    std::string archive = Archive("Art", "Tune", "one", {{0, "Easy"}}, true);
    catalogue->Publish(archive, true);
    auto download = Get("/Maps/Download?trackname=Art-Tune&nick=one");
    EXPECT_EQ(download.status, 200);
    // The download is the published text byte for byte, not XML written anew from the parsed map.
    EXPECT_EQ(download.body, archive);
    auto cover = Get("/Database/GetCover?trackname=Art-Tune&nick=one");
    EXPECT_EQ(cover.body, std::string("\x89PNG\r\n\x1a\n", 8));
    // A group's cover asked with another mapper's nick falls back to the track's first mapper.
    EXPECT_EQ(Get("/Database/GetCover?trackname=Art-Tune&nick=someone").body, cover.body);
}

TEST_F(MapsServerTest, UploadsAreRefusedWithAReasonUnlessWellFormedAndLoggedIn) {
    auto post = [&](const std::string& target, const std::string& body, const std::string& type) {
        return RawHubClient(server->port()).Request("POST", target, body, {{"Content-Type", type}});
    };
    // The length is eight signature bytes plus the four of "rest". This is enough to pass as a
    // picture, since the last case below gets as far as the login check with it.
    const std::string png("\x89PNG\r\n\x1a\nrest", 12);
    // The file part labels itself multipart/form-data, and the upload must still be judged by its
    // bytes and not by that label.
    auto form = [&](const std::string& nick, const std::string& file) {
        return "--XyZ\r\nContent-Disposition: form-data; name=\"nick\"\r\n\r\n" + nick +
               "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"avatar.png\"\r\n"
               "Content-Type: multipart/form-data\r\n\r\n" +
               file + "\r\n--XyZ--\r\n";
    };
    const std::string type = "multipart/form-data; boundary=XyZ";
    struct Case {
        const char* what;
        std::string target, body, type;
        int status;
    };
    // The rows go from the outer form inwards to the login. Only the last is well formed in every
    // respect, so it alone gets 403 and the others 400.
    std::vector<Case> cases = {
        {"not a form", "/WebAPI/UploadAvatar", "nick=p", "application/x-www-form-urlencoded", 400},
        {"broken form", "/WebAPI/UploadAvatar", "--XyZ\r\nno headers", type, 400},
        {"no file", "/WebAPI/UploadAvatar",
         "--XyZ\r\nContent-Disposition: form-data; name=\"nick\"\r\n\r\np\r\n--XyZ--", type, 400},
        {"not a picture", "/WebAPI/UploadAvatar", form("p", "GIF89a"), type, 400},
        {"nick differs", "/WebAPI/UploadBackground?nick=q", form("p", png), type, 400},
        {"not logged in", "/WebAPI/UploadAvatar", form("p", png), type, 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = post(c.target, c.body, c.type);
        EXPECT_EQ(r.status, c.status);
        // Refusals carry an OperationMessage as JSON, so the client has a reason to show besides
        // the status.
        auto message = OperationMessage::FromJson(pj::Parse(r.body));
        EXPECT_EQ(message.Type, OperationMessage::OperationType::Fail);
        EXPECT_FALSE(message.Message.empty());
    }
    EXPECT_FALSE(catalogue->Picture("p", maps::PictureKind::Avatar));
}

TEST(MultipartTest, ReadsFieldsInOrderAndRefusesMalformedForms) {
    // The quoted boundary contains a semicolon, so splitting the header at every ";" would cut it
    // short.
    const std::string type = "multipart/form-data; boundary=\"b;1\"";
    // The parts mix a quoted name holding ";", a lower-case header name, an unquoted name and
    // escaped quotes in the file name, all of which must be read.
    std::string body =
        "--b;1\r\nContent-Disposition: form-data; name=\"a;b\"\r\n\r\nfirst\r\n"
        "--b;1\r\ncontent-disposition: form-data; name=file; filename=\"x \\\"y\\\".png\"\r\n"
        "Content-Type: image/png\r\n\r\nline1\r\nline2\r\n--b;1--\r\n";
    auto fields = ParseMultipart(type, body);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].name, "a;b");
    EXPECT_EQ(fields[0].data, "first");
    EXPECT_EQ(fields[1].name, "file");
    EXPECT_EQ(fields[1].fileName, "x \"y\".png");
    EXPECT_EQ(fields[1].contentType, "image/png");
    // The line break inside the data stays, while the one just before the boundary belongs to the
    // delimiter and is dropped.
    EXPECT_EQ(fields[1].data, "line1\r\nline2");
    // A closing boundary alone is a valid form with no fields, not an error.
    EXPECT_TRUE(ParseMultipart("multipart/form-data; boundary=z", "--z--").empty());

    const std::string ok = "multipart/form-data; boundary=z";
    // A complete, valid part. Cases built from it fail for the reason they name and not because of
    // the part itself.
    const std::string field = "--z\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\nv\r\n";
    struct Case {
        const char* what;
        std::string type, body;
    };
    std::string many;
    // Seventeen valid parts exceed the number of fields the reader accepts.
    for (int i = 0; i < 17; ++i) many += field;
    for (const Case& c : std::vector<Case>{
             {"no boundary", "multipart/form-data", field + "--z--"},
             {"not a form", "text/plain; boundary=z", field + "--z--"},
             {"boundary too long", "multipart/form-data; boundary=" + std::string(71, 'x'), ""},
             {"unterminated quote", "multipart/form-data; boundary=\"z", field + "--z--"},
             {"no closing boundary", ok, field},
             {"no start", ok, "junk"},
             {"a one-byte preamble", ok, "x" + field + "--z--"},
             {"headers never end", ok, "--z\r\nContent-Disposition: form-data; name=\"n\""},
             {"no disposition", ok, "--z\r\nContent-Type: text/plain\r\n\r\nv\r\n--z--"},
             {"no name", ok, "--z\r\nContent-Disposition: form-data\r\n\r\nv\r\n--z--"},
             {"not form-data", ok, "--z\r\nContent-Disposition: attachment; name=n\r\n\r\nv\r\n--z--"},
             {"too many fields", ok, many + "--z--"},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(ParseMultipart(c.type, c.body), MultipartError);
    }
}

TEST(MapsRoutesTest, BothAmpEscapesBecomeAmpersands) {
    // Both escapes and a bare "&" may stand in one text, and the bare one passes through
    // unchanged.
    EXPECT_EQ(maps::UndoAmpEscapes("a%amp%b%26c&d"), "a&b&c&d");
    // A percent sign that starts neither escape is kept as it is.
    EXPECT_EQ(maps::UndoAmpEscapes("100% sure"), "100% sure");
}

}  // namespace
