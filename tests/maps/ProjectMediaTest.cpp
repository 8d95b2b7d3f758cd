/*
 * Checks how ProjectManager turns files and bytes into textures, sprites and audio clips. Cover
 * writes small real pictures into the maps folder for the loaders to find, while the audio test
 * reads fixtures, first in one blocking call and then through a coroutine driven by Step. Failures
 * differ by kind: a bad picture gives null, a broken sound throws.
 */
#include <chrono>
#include <filesystem>
#include <thread>

#include "ProjectDump.h"
#include "TestSupport.h"
#include "engine/core/GameObject.h"
#include "maps/ProjectManager.h"
#include "platform/files/Files.h"

namespace {

namespace fs = std::filesystem;
using ProjectManagement::ProjectManager;

// Adds nothing to Component; the audio test needs an instance on a GameObject to start its
// coroutine from.
class RoutineHost : public engine::Component {};

class ProjectMediaTest : public testing_support::EngineTest {
protected:
    // A 3 x 2 PNG with one red pixel, written where the maps folder keeps covers.
    std::string Cover(const std::string& track, const std::string& nick, const char* extension) {
        engine::Texture picture(3, 2);
        picture.SetPixel(0, 0, engine::Color32(255, 0, 0, 255));
        std::string folder = dataPath() + "/maps/" + track + "/" + nick;
        fs::create_directories(folder);
        std::string path = folder + "/" + track + extension;
        EXPECT_TRUE(picture.WritePNG(path));
        return path;
    }
};

TEST_F(ProjectMediaTest, CoversAndSpritesFromTheMapsFolder) {
    fs::create_directories(dataPath() + "/maps/a-b/first");
    Cover("a-b", "second", ".png");
    // The search stops at the first mapper by name, even though "second" has a cover.
    EXPECT_EQ(ProjectManager::LoadCoverOrNull("a-b"), nullptr);  // the first mapper has none
    EXPECT_EQ(ProjectManager::LoadCoverOrNull("none-x"), nullptr);

    auto cover = ProjectManager::LoadCover("a-b", "second");
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->width(), 3);
    EXPECT_EQ(cover->GetPixel(0, 0), (engine::Color32(255, 0, 0, 255)));
    // This static is shared by the whole process, so it is reset after use, or later tests would
    // see it. LoadCover falls back to it where LoadCoverOrNull gives null.
    ProjectManager::defaultTrackTexture = std::make_shared<engine::Texture>(1, 1);
    EXPECT_EQ(ProjectManager::LoadCover("a-b", "first"), ProjectManager::defaultTrackTexture);
    ProjectManager::defaultTrackTexture.reset();

    auto sprite = ProjectManager::LoadSprite(Cover("c-d", "n", ".jpg"));  // PNG bytes whatever the name
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width, 3);
    EXPECT_EQ(sprite->height, 2);
    EXPECT_EQ(sprite->pivotX, 0.5f);
    EXPECT_EQ(sprite->pivotY, 0.5f);
    EXPECT_NE(ProjectManager::LoadCoverOrNull("c-d"), nullptr);
}

TEST_F(ProjectMediaTest, BytesThatAreNoPictureGiveNoTexture) {
    std::vector<uint8_t> png = engine::Texture(2, 2).EncodeToPNG();
    // Half a PNG still begins like a real one, so it gets past a look at the first bytes and has
    // to fail in decoding.
    std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    std::vector<uint8_t> text{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    for (const auto& bytes : {cut, text, std::vector<uint8_t>{}}) {
        EXPECT_EQ(ProjectManager::LoadTexture(bytes), nullptr);
        EXPECT_EQ(ProjectManager::LoadSprite(bytes), nullptr);
    }
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Cannot decode a picture"));
    EXPECT_EQ(ProjectManager::LoadTexture(dataPath() + "/missing.png"), nullptr);
    EXPECT_NE(ProjectManager::LoadTexture(png), nullptr);
}

TEST_F(ProjectMediaTest, AudioLoadsBlockingOrSteppedAndCopies) {
    std::string tone = testing_support::FixturePath("audio/tone440.ogg");
    auto clip = ProjectManager::LoadAudio(tone);
    ASSERT_NE(clip, nullptr);
    EXPECT_GT(clip->samples(), 0u);
    EXPECT_TRUE(log().Contains("LoadAudio(" + tone + ")"));
    EXPECT_THROW(ProjectManager::LoadAudio(testing_support::FixturePath("audio/broken.ogg")), engine::AudioDecodeError);

    // The samples must be equal while frames() differs, which a Clone that handed back the same
    // clip would fail.
    auto copy = ProjectManagement::Clone(*clip);
    EXPECT_EQ(copy->name(), clip->name());
    EXPECT_EQ(copy->data(), clip->data());
    EXPECT_NE(copy->frames(), clip->frames());

    auto* host = engine::GameObject::Create("Loader")->AddComponent<RoutineHost>();
    // The coroutine fills this variable when loading is done, so it has to outlive the routine.
    engine::AudioClipPtr slot;
    host->StartCoroutine(ProjectManager::LoadAudioCoroutine(tone, slot));
    // Each turn runs one Step and, while the slot is empty, sleeps a millisecond to give the load
    // real time. The limit of 5000 turns makes a stuck load fail at the ASSERT below instead of
    // hanging.
    for (int i = 0; i < 5000 && !slot; ++i) {
        Step();
        if (!slot) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->data(), clip->data());
    EXPECT_TRUE(log().Contains(">Load " + tone));
    EXPECT_TRUE(log().Contains("Loaded!"));
}

}  // namespace
