// The profile page from account records, its time texts in several time zones, and the profile
// editor's password, e-mail and picture changes against the local game server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "SocialFixture.h"
#include "engine/render/Texture.h"
#include "kit/HelperUI.h"
#include "maps/StringCipher.h"
#include "platform/device/PicturePicker.h"
#include "platform/files/Files.h"
#include "server/maps/MapsCatalogue.h"

using namespace social_test;
using AccountData = KorvaneServer::Multiplayer::Accounts::AccountData;
using GameNet::Payload;
using platform::device::CropRect;
using platform::device::CropSettings;

namespace {

// Fills account records by hand or logs in to an in-process server, drives the page and its editor
// through their click handlers, and compares the texts, the visible buttons and what the server
// received. ShowAccount writes its texts at once, so those checks follow directly. The editor
// tests go from log-in to own page, edit button, fields and click, then wait with Until, because
// the server's answer arrives in a later frame. Payload::Account is the state the page and editor
// share: it decides which buttons are shown and takes the changes the server confirms. The time
// texts and the crop arithmetic are static functions, tested without the fixture.
constexpr int64_t kSecond = GameNet::kTicksPerSecond;

// Sets the nick alone; the other members keep their defaults, which to the page is a player who
// has not played yet.
std::shared_ptr<AccountData> Record(const std::string& nick) {
    auto a = std::make_shared<AccountData>();
    a->Nick = nick;
    return a;
}

// A null component counts as not shown, so a missing button fails an EXPECT_TRUE here instead of
// crashing the test.
bool Shown(const engine::Component* c) { return c && c->gameObject()->activeSelf(); }

class ProfileTest : public SocialTest {};

TEST_F(ProfileTest, TheStatisticsComeFromTheAccountRecord) {
    auto a = Record("Juno");
    a->PlaceInRanking = 12;
    // Built from the inside out: 1 day 2 hours is 26 hours, with 3 minutes 1563 minutes, with 4
    // seconds 93784 seconds, then scaled to ticks. Four different digits make a swapped or dropped
    // unit visible in the text.
    a->InGameTimeTicks = ((((1 * 24 + 2) * 60 + 3) * 60) + 4) * kSecond;
    a->RP = 4521;
    a->Hits = 9876;
    a->Misses = 124;
    a->AllScore = 1234567;
    a->SS = 3;
    a->S = 5;
    a->A = 8;
    a->MapsPublished = 2;
    a->PublishedMapsPlayed = 40;
    a->PublishedMapsLiked = 17;
    // Stamped just before ShowAccount, so slightly more than ten minutes have passed when the page
    // reads the clock and the whole minutes still come to 10.
    a->LastActiveTimeUtcTicks = GameNet::UtcNowTicks() - 10 * 60 * kSecond;
    profile->ShowAccount(a);
    EXPECT_EQ(profile->nickText->text(), "Juno");
    EXPECT_EQ(profile->placeText->text(), "#12");
    EXPECT_EQ(profile->inGameText->text(), "1" + L("d") + " 2" + L("h") + " 3" + L("m") + " 4" + L("s"));
    EXPECT_EQ(profile->RPText->text(), "4521");
    EXPECT_EQ(profile->accuracyText->text(), "98.76%");  // 9876 of 10000
    EXPECT_EQ(profile->scoreText->text(), "1234567");
    EXPECT_EQ(profile->hitText->text(), "9876");
    // The three grade counts are joined, so a count that lands in the wrong field changes the
    // order of the digits.
    EXPECT_EQ(profile->GradeTextSS->text() + profile->GradeTextS->text() + profile->GradeTextA->text(), "358");
    EXPECT_EQ(profile->publishedMapsText->text() + "/" + profile->publishedPlayText->text() + "/" +
                  profile->publishedLikesText->text(),
              "2/40/17");
    // Away for ten minutes; just after midnight those ten minutes began yesterday.
    std::time_t nowSeconds = std::time(nullptr), tenAgo = nowSeconds - 600;
    std::tm nowLocal{}, tenAgoLocal{};
    localtime_r(&nowSeconds, &nowLocal);
    localtime_r(&tenAgo, &tenAgoLocal);
    // Comparing the day of the year is enough because the two moments lie ten minutes apart. In
    // the other branch the text ends in a clock time that depends on when the test runs, so the
    // prefix alone is checked.
    if (nowLocal.tm_yday == tenAgoLocal.tm_yday)
        EXPECT_EQ(profile->onlineText->text(), L("WasOnline", {"10" + L("m") + " " + L("ago")}));
    else
        EXPECT_TRUE(profile->onlineText->text().starts_with(L("WasOnline", {L("yesterday") + " "})))
            << profile->onlineText->text();
    EXPECT_FALSE(profile->onlineCircle->activeSelf());

    // Nothing played yet: no place, no accuracy, four zero groups of play time.
    auto fresh = Record("Nova");
    // Without a fresh stamp the record would not read as online; the first record shows that ten
    // minutes of silence already counts as away.
    fresh->LastActiveTimeUtcTicks = GameNet::UtcNowTicks();
    profile->ShowAccount(fresh);
    EXPECT_EQ(profile->placeText->text(), "-");
    EXPECT_EQ(profile->accuracyText->text(), "-");
    EXPECT_EQ(profile->inGameText->text(), "0" + L("d") + " 0" + L("h") + " 0" + L("m") + " 0" + L("s"));
    EXPECT_EQ(profile->onlineText->text(), L("Online"));
    EXPECT_TRUE(profile->onlineCircle->activeSelf());
}

TEST_F(ProfileTest, TheDeveloperBadgeIsForTheExactNickOnly) {
    // The comparison is case-sensitive: the same letters in another case get no badge. The icon
    // must also go off again when the page moves from the first record to the second.
    for (auto [nick, badge] : {std::pair{"OSTELIN", true}, std::pair{"Ostelin", false}, std::pair{"ostelin", false}}) {
        profile->ShowAccount(Record(nick));
        EXPECT_EQ(profile->devIcon->activeSelf(), badge) << nick;
    }
}

TEST_F(ProfileTest, TheButtonsFollowWhoIsLookingAtWhom) {
    // A guest looking at a player from a lobby: only the add button, which sends nothing.
    profile->ShowAccount(Record("Juno"));
    EXPECT_TRUE(Shown(profile->addFriendBtn.get()));
    EXPECT_FALSE(Shown(profile->removeFriendBtn.get()) || Shown(profile->editBtn.get()) ||
                 Shown(profile->logoutBtn.get()));
    // Drops what the set-up sent, so whatever the log holds afterwards follows from the click.
    server->ClearLog();
    profile->OnAddFriendBtnClick();
    // A call that must not happen gives nothing to wait for, so a fixed time passes in which a
    // wrong one could still reach the server.
    Frames(100ms);
    for (const auto& call : server->calls()) EXPECT_NE(call.target, "Friends_InviteFriend");

    LogIn("Ann");
    // The friend is added to the client's copy of the account, not on the server. It has to be
    // there before Mira's page opens, because ShowAccount picks between the add and remove buttons
    // from this list.
    Payload::Account->Friends.push_back(*Record("Mira"));
    profile->ShowOwnAccount();
    EXPECT_TRUE(Shown(profile->editBtn.get()) && Shown(profile->logoutBtn.get()));
    EXPECT_FALSE(Shown(profile->addFriendBtn.get()) || Shown(profile->removeFriendBtn.get()));
    EXPECT_EQ(profile->onlineText->text(), L("Online")) << "the own account is online whatever its record says";
    // Editing swaps the page body for the editor's body and the edit button for the end button;
    // ending it brings the page body back.
    profile->OnEditBtnClick();
    EXPECT_TRUE(Shown(profile->endEditBtn.get()));
    EXPECT_FALSE(Shown(profile->editBtn.get()));
    EXPECT_TRUE(editor->body->activeSelf());
    EXPECT_FALSE(profile->body->activeSelf());
    profile->OnEndEditBtnClick();
    EXPECT_TRUE(profile->body->activeSelf());

    profile->ShowAccount(Record("Mira"));
    EXPECT_TRUE(Shown(profile->removeFriendBtn.get()));
    EXPECT_FALSE(Shown(profile->addFriendBtn.get()) || Shown(profile->editBtn.get()));
    // No frames run between this click and the checks, so the handler itself must empty the local
    // friend list and swap the buttons, without waiting for the server's answer.
    profile->OnRemoveFriendBtnClick();
    EXPECT_TRUE(Payload::Account->Friends.empty());
    EXPECT_TRUE(Shown(profile->addFriendBtn.get()));
}

TEST_F(ProfileTest, BestPlaysFillTheListOncePerAnswer) {
    LogIn("Ann");
    HubPlayer& juno = Player("Juno");
    // Two plays by the same player on different maps, with scores 1001.5 and 501.5. The half point
    // shows that the score text keeps its fraction.
    for (int i = 0; i < 2; ++i) {
        Json replay = Json::object();
        replay["Map"] = {{"Group", {{"Author", "Nova Sky"}, {"Name", i == 0 ? "Neon Run" : "Afterglow"}}},
                         {"Nick", "Mira"}};
        replay["DifficultyName"] = "Expert";
        replay["Nick"] = "Juno";
        replay["Score"] = 1001.5 - i * 500;
        replay["Missed"] = 1;
        replay["CubesSliced"] = 99;
        juno.Result("SendReplay", Json::array({replay}));
    }
    // The first child of the list is not a result row, so it is left out of the count; the rows
    // start at index 1, as the loop below reads them.
    auto rows = [&] { return profile->bestReplaysContent->childCount() - 1; };
    // Asks the server for the account; its answer fills the page, hence the wait for both rows.
    GameNet::NetCore::ServerActions::Account::View("Juno");
    ASSERT_TRUE(Until([&] { return rows() == 2; }));
    Profile::ReplayItemUI* row = nullptr;
    for (int i = 1; i <= 2; ++i) {
        auto* r = profile->bestReplaysContent->GetChild(i)->gameObject()->GetComponent<Profile::ReplayItemUI>();
        // Looks the row up by its map text, so the test does not depend on the order in which the
        // plays are listed.
        if (r->mapText->text() == "Nova Sky-Neon Run") row = r;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->mapText->text(), "Nova Sky-Neon Run");
    // This is the nick stored in the map, not the player's: Juno played it, Mira is named in the
    // row.
    EXPECT_EQ(row->nickText->text(), "by Mira");
    EXPECT_EQ(row->difficultyText->text(), "Expert");
    EXPECT_EQ(row->scoreText->text(), "1001.5");
    EXPECT_EQ(row->missedText->text(), "1");
    // 99 cubes sliced and 1 missed give 99 of 100. Unlike the accuracy on the page itself, the
    // row's text has no percent sign.
    EXPECT_EQ(row->accuracyText->text(), "99");
    EXPECT_FALSE(profile->noBestResultsText->activeSelf());
    // Another player without plays: the list empties and says so.
    Player("Nova");
    GameNet::NetCore::ServerActions::Account::View("Nova");
    ASSERT_TRUE(Until([&] { return profile->noBestResultsText->activeSelf(); }));
    // The old rows must be gone, not merely covered by the empty-list text; the first child stays,
    // and rows() leaves it out.
    EXPECT_EQ(rows(), 0);
}

// The device's time zone for the life of the object.
class InZone {
public:
    // The old value is copied into a string because the pointer from getenv may become invalid
    // once setenv changes the variable. tzset then makes the C library read the new zone. TZ
    // belongs to the whole process, so objects of this class must end in the reverse order of
    // their creation.
    explicit InZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // A variable that was not set before is removed again rather than set to an empty text,
    // because the C library treats those two differently.
    ~InZone() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at construction.
    std::optional<std::string> previous_;
};

TEST(ProfileTimes, LastSeenReadsInTheDevicesZone) {
    using namespace std::chrono;
    // 2024-03-10 12:00 UTC; zones of fixed offsets, so the local clock follows from the offset.
    const GameNet::UtcTime now{sys_days{year{2024} / 3 / 10}.time_since_epoch() + hours(12)};
    // before is how long ago the player was last seen, counted back from now; expected is written
    // with English units and translated by local() before the comparison.
    struct Case {
        const char* zone;
        minutes before;
        const char* expected;
    };
    // The sign in a POSIX zone is reversed: JST-9 is nine hours ahead of UTC, <-11>11 eleven
    // behind. The local calendar day decides between the forms, not the hours passed: 3h 07m
    // before noon UTC is 17:53 on the same day in Tokyo, but 21:53 the day before at UTC-11, where
    // now is 01:00. Minutes have two digits, while hours and the day of the month have no leading
    // zero.
    const Case cases[] = {
        {"UTC0", minutes(5), "05m ago"},
        {"UTC0", hours(3) + minutes(7), "3h 07m ago"},
        {"UTC0", hours(12) + minutes(10), "yesterday 23:50:00"},
        {"UTC0", days(2), "8/03/2024 12:00:00"},
        {"UTC0", days(366), "10/03/2023 12:00:00"},  // 2024 is a leap year
        // Noon in UTC is nine in the evening in Tokyo: three hours before is the same day there.
        {"JST-9", hours(3) + minutes(7), "3h 07m ago"},
        {"JST-9", hours(21) + minutes(1), "yesterday 23:59:00"},
        // And one in the morning at UTC-11: three hours before is yesterday there.
        {"<-11>11", hours(3) + minutes(7), "yesterday 21:53:00"},
        {"<-11>11", minutes(59), "59m ago"},
    };
    // The table's units in place of the English ones.
    auto local = [](std::string text) {
        // Replaces one character, the unit itself, and keeps what follows it. This has to run
        // before the next loop, because "m ago" is found only while "ago" is still English. In "3h
        // 07m ago" first the h and then the m is exchanged.
        for (auto [from, key] : {std::pair{"h ", "h"}, std::pair{"m ago", "m"}}) {
            auto at = text.find(from);
            if (at != std::string::npos) text.replace(at, 1, L(key));
        }
        // A text holds at most one of these two words; a plain date holds neither and passes
        // through unchanged.
        for (auto [from, key] : {std::pair{"ago", "ago"}, std::pair{"yesterday", "yesterday"}}) {
            auto at = text.find(from);
            if (at != std::string::npos) text.replace(at, std::string(from).size(), L(key));
        }
        return text;
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so the zone is put back before the next case sets its
        // own.
        InZone zone(c.zone);
        GameNet::UtcTime seen = now - duration_cast<GameNet::Ticks>(c.before);
        EXPECT_EQ(Profile::ProfileUI::GetDateTimeString(seen, now), local(c.expected))
            << c.zone << " " << c.before.count();
    }
    // A clock running a little ahead of the device's still reads as now.
    InZone utc("UTC0");
    // Seen 30 seconds after now gives a negative difference, which must read as zero minutes and
    // not as a negative number or another day.
    EXPECT_EQ(Profile::ProfileUI::GetDateTimeString(now + seconds(30), now), local("00m ago"));
}

TEST_F(ProfileTest, APasswordChangeRoundTripSavesTheNewSession) {
    LogIn("Ann");
    profile->ShowOwnAccount();
    profile->OnEditBtnClick();
    // Sets the three fields together, so no attempt depends on what an earlier one left in them.
    auto set = [&](const char* current, const char* first, const char* second) {
        editor->currentPasswordField->SetText(current);
        editor->password1Field->SetText(first);
        editor->password2Field->SetText(second);
    };
    // Refused before anything is sent: a blank current password, two new ones that differ.
    server->ClearLog();
    set("   ", "new one", "new one");
    // Three blanks count as no password. The second attempt differs from its first field in a
    // trailing blank alone, so the comparison must not trim.
    editor->OnPasswordChangeBtnClick();
    set("secret", "new one", "new one ");
    editor->OnPasswordChangeBtnClick();
    Frames(100ms);
    for (const auto& call : server->calls()) EXPECT_NE(call.target, "Accounts_ChangePassword");

    set("wrong", "new one", "new one");
    editor->OnPasswordChangeBtnClick();
    ASSERT_TRUE(Until([&] { return MessageShown() == L("PasswordChangeNotOk"); }));
    // The session file holds nick and password as one encrypted text. A refused change must leave
    // the old password there, or the next start would log in with one the server does not know.
    EXPECT_EQ(StringCipher::Decrypt(*platform::files::ReadAll(dataPath() + "/data/account/.session"), "Sun on mars."),
              "Ann|secret");

    // Hides the first answer, so the next wait is met by a new message.
    account->messageWindow->SetActive(false);
    set("secret", "new one", "new one");
    editor->OnPasswordChangeBtnClick();
    ASSERT_TRUE(Until([&] { return MessageShown() == L("PasswordChangeOk"); }));
    EXPECT_EQ(StringCipher::Decrypt(*platform::files::ReadAll(dataPath() + "/data/account/.session"), "Sun on mars."),
              "Ann|new one");
    EXPECT_TRUE(editor->newpassword.empty()) << "the password is not kept once the server has answered";
    EXPECT_TRUE(editor->password1Field->text().empty());
    // A second connection asks the server itself: the new password gets type 2 and the old one
    // type 0, so the change is in the server's record and not just in this client.
    HubPlayer other(server->port());
    EXPECT_EQ(other.LogIn("Ann", "new one")["type"], 2);
    EXPECT_EQ(other.LogIn("Ann", "secret")["type"], 0);
}

TEST_F(ProfileTest, AnEmailIsSetWithoutCodeThenChangedWithTheMailedCode) {
    LogIn("Ann");
    profile->ShowOwnAccount();
    profile->OnEditBtnClick();
    // A dash stands for no address. In that state the code line is hidden, because the first
    // address is accepted without a code.
    EXPECT_EQ(editor->currentEmailText->text(), "-");
    EXPECT_FALSE(editor->newEmailCodeLine->activeSelf());

    editor->newEmailField->SetText("ann.example.org");
    editor->OnEmailChangeBtnClick();  // no "@": refused here
    editor->newEmailField->SetText("ann@example.org");
    editor->OnEmailChangeBtnClick();
    ASSERT_TRUE(Until([&] { return MessageShown() == L("EmailChangeOk"); }));
    EXPECT_EQ(editor->currentEmailText->text(), "ann@example.org");
    EXPECT_EQ(Payload::Account->Email, "ann@example.org");
    EXPECT_TRUE(editor->newEmailCodeLine->activeSelf());

    // Now it takes the code mailed to the new address.
    account->messageWindow->SetActive(false);
    // Emptied so that front() below is the mail this request causes.
    server->game().mailbox().Clear();
    editor->newEmailField->SetText("ann@korvane.app");
    editor->OnEmailChangeCodeBtnClick();
    ASSERT_TRUE(Until([&] { return !server->game().mailbox().sent().empty(); }));
    gameserver::Mail mail = server->game().mailbox().sent().front();
    EXPECT_EQ(mail.to, "ann@korvane.app");
    editor->codeField->SetText("");
    editor->OnEmailChangeBtnClick();  // an empty code is refused here
    // The code in the mail is not known in advance; should it happen to be 000000, another wrong
    // one is taken.
    editor->codeField->SetText("000000" == mail.code ? "111111" : "000000");
    editor->OnEmailChangeBtnClick();
    ASSERT_TRUE(Until([&] { return MessageShown() == L("EmailCodeIsWrong"); }));
    account->messageWindow->SetActive(false);
    // The wrong attempt has not used up the code: the mailed one still works without asking for
    // another.
    editor->codeField->SetText(mail.code);
    editor->OnEmailChangeBtnClick();
    ASSERT_TRUE(Until([&] { return MessageShown() == L("EmailChangeOk"); }));
    EXPECT_EQ(editor->currentEmailText->text(), "ann@korvane.app");
    // Reads the address from a fresh log-in, and so from the server's record rather than from the
    // text on the page.
    HubPlayer other(server->port());
    EXPECT_EQ(other.LogIn("Ann", "secret")["account"]["email"], "ann@korvane.app");
}

// Red rises from left to right, so a pixel's red tells which column of the file it came from. Blue
// is the low byte of the row and starts again at 256. The ASSERT leaves this helper alone, not the
// test that called it.
void WritePicture(const std::string& path, int width, int height) {
    engine::Texture t(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            t.SetPixel(x, y, engine::Color32(static_cast<uint8_t>(x * 255 / width), 40, static_cast<uint8_t>(y), 255));
    ASSERT_TRUE(t.WritePNG(path));
}

TEST_F(ProfileTest, AnAvatarIsCroppedSquareUploadedAndCachedAsTheServerHasIt) {
    LogIn("Ann");
    profile->ShowOwnAccount();
    std::string file = dataPath() + "/holiday.png";
    WritePicture(file, 640, 400);
    std::vector<std::string> asked;
    // Stands in for the device's gallery and answers within the call, so the title and type can be
    // checked right after the click.
    platform::device::GalleryPicker::SetChooser(
        [&](const std::string& title, const std::string& mime, platform::device::GalleryPicker::Done done) {
            asked.push_back(title + " " + mime);
            done(file);
        });
    // Stays empty until the cropper is called, which tells "never asked" apart from "asked with
    // default limits".
    std::optional<CropSettings> cropAsked;
    platform::device::ImageCropper::SetCropper(
        [&](int w, int h, const CropSettings& s, platform::device::ImageCropper::Done done) {
            cropAsked = s;
            done(platform::device::ImageCropper::CentredCrop(w, h, s));
        });
    editor->OnAvatarBtnClick();
    EXPECT_EQ(asked, std::vector<std::string>{L("SelectAvatar") + " image/*"});
    ASSERT_TRUE(cropAsked);
    EXPECT_EQ(cropAsked->minAspectRatio, 1);
    EXPECT_EQ(cropAsked->maxAspectRatio, 1);
    EXPECT_FALSE(cropAsked->ovalSelection);

    // Reads the server's store directly, so the test sees the stored bytes without going through
    // the client's download.
    gameserver::maps::MapsCatalogue catalogue(server->store());
    ASSERT_TRUE(Until([&] { return catalogue.Picture("Ann", gameserver::maps::PictureKind::Avatar).has_value(); }));
    auto stored = *catalogue.Picture("Ann", gameserver::maps::PictureKind::Avatar);
    auto picture = engine::Texture::Decode(stored);
    ASSERT_NE(picture, nullptr);
    // The crop is 400 pixels wide and is scaled down to 300 before it is stored.
    EXPECT_EQ(picture->width(), 300);
    EXPECT_EQ(picture->height(), 300);
    // The middle 400 x 400 of the file: its left edge is 120 pixels in, a red of 120 * 255 / 640.
    EXPECT_NEAR(picture->GetPixel(0, 150).r, 120 * 255 / 640, 3);
    // The cache holds the server's picture, downloaded again after the upload.
    std::string cache = dataPath() + "/data/account/avatar.pic";
    // The cache file may be absent or still hold other bytes at first, so both its presence and
    // its content are asked again until they match.
    ASSERT_TRUE(Until([&] {
        auto cached = platform::files::ReadAll(cache);
        return cached && std::vector<uint8_t>(cached->begin(), cached->end()) == stored;
    }));
    auto shown = profile->avatarImage->picture->texture;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width(), 300);
}

TEST_F(ProfileTest, ABackgroundKeepsItsShapeAndAFileThatIsNoPictureIsRefusedWithAMessage) {
    LogIn("Ann");
    profile->ShowOwnAccount();
    std::string text = dataPath() + "/notes.png";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // picker hands the file over.
    std::ofstream(text) << "not a picture";
    std::string wide = dataPath() + "/wide.png";
    WritePicture(wide, 400, 100);
    std::string chosen = text;
    // Captures chosen by reference: assigning another path later changes the pick without setting
    // a new chooser.
    platform::device::GalleryPicker::SetChooser(
        [&](const std::string&, const std::string&, platform::device::GalleryPicker::Done done) { done(chosen); });
    editor->OnBackgroundBtnClick();
    EXPECT_EQ(MessageShown(), L("Social.NotAPicture"));
    gameserver::maps::MapsCatalogue catalogue(server->store());
    Frames(100ms);
    EXPECT_FALSE(catalogue.Picture("Ann", gameserver::maps::PictureKind::Background).has_value());

    chosen = wide;
    editor->OnBackgroundBtnClick();
    ASSERT_TRUE(Until([&] { return catalogue.Picture("Ann", gameserver::maps::PictureKind::Background).has_value(); }));
    auto picture = engine::Texture::Decode(*catalogue.Picture("Ann", gameserver::maps::PictureKind::Background));
    ASSERT_NE(picture, nullptr);
    // 400 x 100 arrives unchanged, neither cut to a square nor scaled as the avatar is.
    EXPECT_EQ(picture->width(), 400);
    EXPECT_EQ(picture->height(), 100);

    // Nothing chosen, or the crop cancelled: nothing happens.
    server->ClearLog();
    platform::device::GalleryPicker::SetChooser(
        [](const std::string&, const std::string&, platform::device::GalleryPicker::Done done) { done(std::nullopt); });
    editor->OnAvatarBtnClick();
    platform::device::GalleryPicker::SetChooser(
        [&](const std::string&, const std::string&, platform::device::GalleryPicker::Done done) { done(wide); });
    // A picture is chosen this time, so the flow gets as far as the cropper and ends there.
    platform::device::ImageCropper::SetCropper(
        [](int, int, const CropSettings&, platform::device::ImageCropper::Done done) { done(std::nullopt); });
    editor->OnAvatarBtnClick();
    Frames(100ms);
    // Pictures are looked for among the server's requests by their target, not among the hub calls
    // that the password test reads.
    for (const auto& r : server->requests()) EXPECT_EQ(r.target.find("Upload"), std::string::npos) << r.target;
}

TEST(PictureCrop, TheDesktopKeepsTheLargestCentredPartTheLimitsAllow) {
    using platform::device::ImageCropper;
    CropSettings square;
    square.minAspectRatio = square.maxAspectRatio = 1;
    // The ratio is width over height. For a square from 640 x 400 the height limits the side to
    // 400, and the spare 240 columns are split into 120 on either side; from 300 x 500 the spare
    // 200 rows give a top of 100.
    EXPECT_EQ(ImageCropper::CentredCrop(640, 400, square), (CropRect{120, 0, 400, 400}));
    EXPECT_EQ(ImageCropper::CentredCrop(300, 500, square), (CropRect{0, 100, 300, 300}));
    EXPECT_EQ(ImageCropper::CentredCrop(640, 400, CropSettings{}), (CropRect{0, 0, 640, 400}));
    CropSettings wideOnly;
    // With a least ratio of 2 and no effective upper limit, 400 x 400 is too tall: the height
    // drops to 400 / 2 = 200, centred at row 100.
    wideOnly.minAspectRatio = 2;
    EXPECT_EQ(ImageCropper::CentredCrop(400, 400, wideOnly), (CropRect{0, 100, 400, 200}));
}

}  // namespace
