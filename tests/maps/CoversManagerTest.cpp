// Cover and avatar requests against the local game server, with a picture route that answers
// only when the test lets it, so the queue's order can be watched one download at a time.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <mutex>

#include "ServedTest.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "maps/CoversManager.h"
#include "platform/http/Http.h"

using namespace std::chrono_literals;
using CoversManagement::CoverRequestPackage;
using CoversManagement::CoversManager;
using CoversManagement::TexturePtr;
using engine::ui::RawImage;
namespace fs = std::filesystem;

namespace {

// Makes a picture one pixel high. The tests give each reply its own width, which then tells which
// download ended up in which widget.
std::string Png(int width, engine::Color32 colour) {
    engine::Texture t(width, 1);
    t.SetPixels(std::vector<engine::Color32>(width, colour));
    auto bytes = t.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

class CoversManagerTest : public testing_support::ServedTest {
protected:
    // The base class comes first because it starts the server that the routes are added to. The
    // handler only stores the responder, so each request stays open until the test answers it.
    void SetUp() override {
        ServedTest::SetUp();
        CoversManager::DefaultTexture = std::make_shared<engine::Texture>(1, 1);
        auto hold = [this](const gameserver::HttpRequest& request, gameserver::HttpResponder respond) {
            // Requests come in on the server's side while the test looks at the same queue, so
            // held and maxHeld are touched only under this lock.
            std::lock_guard lock(mutex);
            held.emplace_back(request.target, std::move(respond));
            // Remembers the highest number of requests open at once, which shows whether downloads
            // ever overlapped.
            maxHeld = std::max(maxHeld, held.size());
        };
        server->routes().Add("/Database/GetCover", gameserver::HttpHandler(hold));
        server->routes().Add("/WebAPI/GetAvatar", gameserver::HttpHandler(hold));
    }
    void StaticServicesOff() override {
        {
            std::lock_guard lock(mutex);
            // Requests still open are answered with an empty body before the HTTP client is reset,
            // so no download is left waiting for a reply that will not come.
            for (auto& [target, respond] : held) respond(gameserver::HttpResponse::Text(""));
            held.clear();
        }
        platform::http::ResetForTests();
    }

    // Waits for the next held download and answers it; returns its target.
    std::string Answer(const std::string& body) {
        std::string target;
        bool got = Pump([&] {
            std::lock_guard lock(mutex);
            return !held.empty();
        });
        // When no request arrives in time the caller gets a text that matches no target, so its
        // comparison fails and the test does not hang.
        if (!got) return "(none)";
        // The responder is moved out under the lock but called after it is released, so the
        // handler can take the lock for a request that this very reply sets off.
        gameserver::HttpResponder respond;
        {
            std::lock_guard lock(mutex);
            target = held.front().first;
            respond = std::move(held.front().second);
            held.pop_front();
        }
        respond(gameserver::HttpResponse::Text(body));
        // Done once the next download has reached the server or none is running.
        Pump([&] { return Held() > 0 || !CoversManager::IsDownloading(); }, 2s);
        // Leaves time for a further request to arrive, which would then show in Held or maxHeld.
        Settle(30ms);
        return target;
    }

    std::size_t Held() {
        std::lock_guard lock(mutex);
        return held.size();
    }

    RawImage* Widget() { return engine::GameObject::Create("Cover")->AddComponent<RawImage>(); }

    std::mutex mutex;
    // Oldest request first, as a pair of its target and the responder that finishes it.
    std::deque<std::pair<std::string, gameserver::HttpResponder>> held;
    std::size_t maxHeld = 0;
};

// Joins the names unencoded, so it suits only names without spaces or reserved characters.
std::string CoverTarget(const std::string& track, const std::string& nick) {
    return "/Database/GetCover?trackname=" + track + "&nick=" + nick;
}

TEST_F(CoversManagerTest, PriorityGoesFirstOneDownloadAtATimeAndCachesPerTrack) {
    // A local cover in the maps folder needs no download.
    fs::create_directories(dataPath() + "/maps/Local-Song/m");
    {
        engine::Texture local(2, 2);
        // The file lies under mapper m while the request below names mapper x: a cover is looked
        // for by track, whichever mapper's folder has it.
        local.WritePNG(dataPath() + "/maps/Local-Song/m/Local-Song.png");
    }
    RawImage* a = Widget();
    RawImage* b = Widget();
    RawImage* c = Widget();
    RawImage* sameTrack = Widget();
    RawImage* local = Widget();
    std::vector<std::string> arrived;
    CoversManager::AddMapPackage(a, "A-One", "m1", [&](TexturePtr) { arrived.push_back("a"); });
    CoversManager::AddMapPackage(b, "B-Two", "m1", [&](TexturePtr) { arrived.push_back("b"); });
    // The flag true marks this package as a priority one. It is added after A and B, yet is
    // fetched ahead of B; the download already running for A is not interrupted.
    CoversManager::AddPackage(
        std::make_shared<CoverRequestPackage>(c, "C-Three", "m1", true, [&](TexturePtr) { arrived.push_back("c"); }));
    CoversManager::AddMapPackage(sameTrack, "A-One", "m2", [&](TexturePtr) { arrived.push_back("a2"); });
    CoversManager::AddMapPackage(local, "Local-Song", "x", [&](TexturePtr) { arrived.push_back("local"); });
    // No frame has run since the packages were added, so all five are still counted, including the
    // one whose download has begun.
    EXPECT_EQ(CoversManager::WaitingCount(), 5u);

    EXPECT_EQ(Answer(Png(3, {255, 0, 0, 255})), CoverTarget("A-One", "m1"));
    EXPECT_EQ(Answer(Png(4, {0, 255, 0, 255})), CoverTarget("C-Three", "m1"));  // priority, added during A
    EXPECT_EQ(Answer(Png(5, {0, 0, 255, 255})), CoverTarget("B-Two", "m1"));
    EXPECT_EQ(Held(), 0u);
    EXPECT_EQ(maxHeld, 1u);
    // The last two need no request of their own, but they still wait their turn behind B: a2 finds
    // the cover that A brought, and local reads its file.
    EXPECT_EQ(arrived, (std::vector<std::string>{"a", "c", "b", "a2", "local"}));
    ASSERT_TRUE(a->texture && sameTrack->texture && local->texture);
    EXPECT_EQ(a->texture->width(), 3);
    EXPECT_EQ(sameTrack->texture, a->texture);  // from the cache, whatever the mapper
    EXPECT_EQ(c->texture->width(), 4);
    EXPECT_EQ(local->texture->width(), 2);
    EXPECT_EQ(CoversManager::WaitingCount(), 0u);
    // Five requests leave four entries: three downloads and the local file, with both A-One
    // requests sharing one.
    EXPECT_EQ(CoversManager::mapsCoversCache().size(), 4u);
}

TEST_F(CoversManagerTest, EmptyRepliesAndBytesThatAreNoPictureGiveTheDefaultAndAreAskedAgain) {
    struct Case {
        const char* what;
        std::string reply;
    };
    // Both replies arrive as successful responses, so it is the content that has to be recognised
    // as no picture.
    for (const Case& c : {Case{"empty", ""}, Case{"not a picture", "<html>oops</html>"}}) {
        SCOPED_TRACE(c.what);
        RawImage* first = Widget();
        CoversManager::AddAvatarPackage(first, "nobody", false);
        Answer(c.reply);
        EXPECT_EQ(first->texture, CoversManager::DefaultTexture);
        RawImage* again = Widget();
        // The same name is asked for again. Had the default been cached as its avatar, no second
        // request would reach the server and Answer would return its none text.
        CoversManager::AddAvatarPackage(again, "nobody", false);
        EXPECT_EQ(Answer(Png(2, {1, 2, 3, 255})), "/WebAPI/GetAvatar?nick=nobody");
        ASSERT_TRUE(again->texture);
        EXPECT_EQ(again->texture->width(), 2);
        // The case ends with a good picture for this name, which must not be found by the next
        // one. The default texture is set again after the reset, as SetUp did.
        CoversManager::ResetForTests();
        CoversManager::DefaultTexture = std::make_shared<engine::Texture>(1, 1);
    }
}

TEST_F(CoversManagerTest, OfflineAvatarsGetTheDefaultAtOnceAndNothingIsCached) {
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    RawImage* image = Widget();
    CoversManager::AddAvatarPackage(image, "Zoë & Co", true);
    // Checked without pumping a frame: the default is given within the call itself, and the
    // request never enters the queue.
    EXPECT_EQ(image->texture, CoversManager::DefaultTexture);
    EXPECT_TRUE(CoversManager::playersAvatarsCache().empty());
    EXPECT_EQ(CoversManager::WaitingCount(), 0u);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(CoversManagerTest, AfterClearAllDuringADownloadTheQueueRunsAgain) {
    RawImage* old = Widget();
    CoversManager::AddMapPackage(old, "Old-Page", "m", nullptr);
    // The download has to be open at the server before ClearAll, or the test would only empty a
    // queue and never cancel a running request.
    ASSERT_TRUE(Pump([&] { return Held() == 1; }));
    CoversManager::ClearAll();
    RawImage* fresh = Widget();
    CoversManager::AddMapPackage(fresh, "New-Page", "m", nullptr);
    // The cancelled download ends; the new request is asked for without any further add.
    ASSERT_TRUE(Pump([&] { return Held() == 2; }));
    {
        std::lock_guard lock(mutex);
        // The server still holds the cancelled request because it was never answered, so two are
        // open here although the client waits for only one.
        EXPECT_EQ(held.front().first, CoverTarget("Old-Page", "m"));
        held.front().second(gameserver::HttpResponse::Text(Png(6, {9, 9, 9, 255})));  // nobody listens any more
        held.pop_front();
    }
    EXPECT_EQ(Answer(Png(7, {9, 9, 9, 255})), CoverTarget("New-Page", "m"));
    // The late picture was valid, but the cleared request must not write it to its widget.
    EXPECT_FALSE(old->texture);
    ASSERT_TRUE(fresh->texture);
    EXPECT_EQ(fresh->texture->width(), 7);
}

TEST_F(CoversManagerTest, NamesInPictureAddressesAreEncoded) {
    // An ampersand in the track is first replaced by %26 and then encoded with the rest, giving
    // %2526. The other characters are encoded once: space to %20, # to %23, + to %2B. The hyphen
    // stays as it is.
    EXPECT_EQ(CoverRequestPackage(nullptr, "A&B #1-C+D", "x y?", false).GetUrl(),
              "/Database/GetCover?trackname=A%2526B%20%231-C%2BD&nick=x%20y%3F");
    // Here one round of encoding is enough: ë is the two UTF-8 bytes C3 AB, = becomes %3D, and the
    // literal percent sign becomes %25.
    EXPECT_EQ(CoversManagement::AvatarRequestPackage(nullptr, "Zoë=1%").GetUrl(),
              "/WebAPI/GetAvatar?nick=Zo%C3%AB%3D1%25");
}

}  // namespace
