#pragma once
// The real "Menu" and "Game" scenes with fresh hand-over state, and a published map as it arrives
// from the server: an archive of a fixture project with real audio and a cover, unpacked into the
// maps folder.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/core/SceneManager.h"
#include "gameplay/GameScene.h"
#include "maps/LoadingData.h"
#include "maps/ProjectManager.h"
#include "scenes/SceneController.h"
#include "menu/MenuScene.h"
#include "net/Payload.h"
#include "platform/device/Advertisement.h"
#include "platform/device/NativeSoundPool.h"
#include "platform/files/Files.h"
#include "platform/serial/Xml.h"

namespace handover_test {

inline void RegisterGameScenes() {
    engine::SceneManager::RegisterScene(menu::kMenuSceneName, menu::BuildMenuScene);
    engine::SceneManager::RegisterScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
}

inline std::vector<uint8_t> FileBytes(const std::string& path) {
    std::string text = platform::files::ReadAll(path).value();
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An 8 x 4 cover, so that its size tells it apart.
inline std::vector<uint8_t> CoverPng() {
    engine::Texture cover(8, 4);
    cover.SetPixel(1, 1, engine::Color32{255, 0, 0, 255});
    return cover.EncodeToPNG();
}

// "Artist-Song" by "mapper" (the fixture project) with the given audio, unpacked from an archive.
inline void PublishMap(const std::string& dataPath, const std::string& audioFixture = "audio/tone440.ogg") {
    using ProjectManagement::ProjectManager;
    Project archive = ProjectManager::LoadProject(testing_support::FixturePath("maps/dotnet/full.kru"));
    archive.audioExtension = Project::AudioExtension::Ogg;
    archive.audioFile = FileBytes(testing_support::FixturePath(audioFixture));
    archive.hasImage = true;
    archive.imageExtension = Project::ImageExtension::Png;
    archive.image = CoverPng();
    std::filesystem::create_directories(dataPath + "/temp");
    std::string temp = dataPath + "/temp/Artist-Song.krz";
    platform::files::WriteAtomically(temp, platform::xml::WriteDocument(archive));
    ProjectManager::UnpackKrpFile(temp);
}

inline std::shared_ptr<InGame::Models::BasicMapData> Map(std::string author, std::string name, std::string nick) {
    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->Author = std::move(author);
    map->Name = std::move(name);
    map->MapperNick = std::move(nick);
    return map;
}

inline ProjectManagement::DifficultyInfo Easy() {
    ProjectManagement::DifficultyInfo d;
    d.name = "Easy";
    d.id = 0;
    return d;
}

}  // namespace handover_test
