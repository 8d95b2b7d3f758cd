// The picture and audio side of the maps folder service.
#include <memory>
#include <string>

#include "engine/audio/AudioDecoder.h"
#include "engine/core/Log.h"
#include "maps/LoadingData.h"
#include "maps/ProjectManager.h"
#include "platform/files/Files.h"
#include "platform/files/SafePath.h"

namespace ProjectManagement {

std::shared_ptr<engine::Texture> ProjectManager::LoadTexture(std::span<const uint8_t> bytes) {
    std::string error;
    auto texture = engine::Texture::Decode(bytes, &error);
    if (!texture) engine::Log::Warning("Not a picture: " + error);
    return texture;
}

std::shared_ptr<engine::Texture> ProjectManager::LoadTexture(const std::string& path) {
    std::string bytes;
    try {
        auto read = platform::files::ReadAll(path);
        if (!read) throw platform::files::FileError("no file " + path);
        bytes = std::move(*read);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("No picture: ") + e.what());
        return nullptr;
    }
    std::string error;
    auto texture = engine::Texture::Decode(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &error);
    if (!texture) engine::Log::Warning("'" + path + "' is not a picture: " + error);
    return texture;
}

std::shared_ptr<engine::Sprite> ProjectManager::LoadSprite(std::span<const uint8_t> bytes) {
    auto texture = LoadTexture(bytes);
    return texture ? engine::Sprite::Create(std::move(texture)) : nullptr;
}

std::shared_ptr<engine::Sprite> ProjectManager::LoadSprite(const std::string& path) {
    auto texture = LoadTexture(path);
    return texture ? engine::Sprite::Create(std::move(texture)) : nullptr;
}

engine::Routine ProjectManager::LoadAudioCoroutine(std::string path) {
    engine::Log::Info(">Load " + path);
    // Abandoning the routine (its scene closes) waits for the worker in the load's destructor.
    auto load = std::make_unique<engine::AsyncAudioClipLoad>(path);
    co_await engine::WaitUntil{[raw = load.get()] { return raw->isDone(); }};
    engine::AudioClipPtr clip = load->clip();
    if (!clip) throw engine::AudioDecodeError(load->error());
    engine::Log::Info("Loaded!");
    LoadingData::aclip = std::move(clip);
}

}  // namespace ProjectManagement
