// Covers, pictures and audio clips of the maps folder service.
#include <filesystem>

#include "engine/audio/AudioDecoder.h"
#include "engine/core/Log.h"
#include "maps/MapNames.h"
#include "maps/ProjectManager.h"
#include "platform/files/SafePath.h"

namespace ProjectManagement {

// Null until set. CoverOf hands the texture out as it is, so before that a map without a cover
// gives null.
std::shared_ptr<engine::Texture> ProjectManager::defaultTrackTexture;
std::shared_ptr<engine::Sprite> ProjectManager::defaultTrackSprite;

std::shared_ptr<engine::Texture> ProjectManager::LoadTexture(const std::string& path) {
    std::string error;
    auto texture = engine::Texture::LoadFile(path, &error);
    // A failed load is reported and returned as null, not thrown, so callers choose the
    // replacement.
    if (!texture) engine::Log::Error("maps", "Cannot load the picture '" + path + "': " + error);
    return texture;
}

std::shared_ptr<engine::Texture> ProjectManager::LoadTexture(std::span<const uint8_t> bytes) {
    std::string error;
    auto texture = engine::Texture::Decode(bytes, &error);
    if (!texture)
        engine::Log::Error("maps", "Cannot decode a picture of " + std::to_string(bytes.size()) + " bytes: " + error);
    return texture;
}

std::shared_ptr<engine::Sprite> ProjectManager::LoadSprite(const std::string& path) {
    auto texture = LoadTexture(path);
    return texture ? engine::Sprite::Create(texture) : nullptr;
}

std::shared_ptr<engine::Sprite> ProjectManager::LoadSprite(std::span<const uint8_t> bytes) {
    auto texture = LoadTexture(bytes);
    return texture ? engine::Sprite::Create(texture) : nullptr;
}

// Only the first mapper folder in name order is tried. With folders "ann" without a cover and
// "bob" with one, the answer is null, not bob's picture.
std::shared_ptr<engine::Texture> ProjectManager::CoverOrNullOf(const std::string& track) {
    std::string mapper = FirstMapperFolderOf(track);
    if (mapper.empty()) return nullptr;
    std::string path = CoverPathOf(track, mapper);
    return path.empty() ? nullptr : LoadTexture(path);
}

std::shared_ptr<engine::Texture> ProjectManager::CoverOf(const std::string& track, std::string_view nick) {
    std::string path = CoverPathOf(track, nick);
    // Two ways lead to the default picture: no cover file, which is quiet, and a file that does
    // not decode, which LoadTexture logs.
    if (path.empty()) return defaultTrackTexture;
    auto texture = LoadTexture(path);
    return texture ? texture : defaultTrackTexture;
}

std::shared_ptr<engine::Texture> ProjectManager::LoadCoverOrNull(std::string_view trackname) {
    return CoverOrNullOf(LocalTrackName(trackname));
}

std::shared_ptr<engine::Texture> ProjectManager::LoadCoverOrNull(std::string_view author, std::string_view name) {
    return CoverOrNullOf(LocalTrackName(author, name));
}

std::shared_ptr<engine::Texture> ProjectManager::LoadCover(std::string_view trackname, std::string_view nick) {
    return CoverOf(LocalTrackName(trackname), nick);
}

std::shared_ptr<engine::Texture> ProjectManager::LoadCover(std::string_view author, std::string_view name,
                                                           std::string_view nick) {
    return CoverOf(LocalTrackName(author, name), nick);
}

engine::AudioClipPtr ProjectManager::LoadAudio(const std::string& path) {
    engine::Log::Info("maps", "LoadAudio(" + path + ")");
    // Blocks until the whole clip is decoded; LoadAudioCoroutine is the form for callers that must
    // keep running.
    return engine::AudioClip::LoadFromFile(path);
}

namespace {

// clang 14 cannot emit its call-type checks for a coroutine's frame (the fuzz builds use them).
#if defined(__clang__)
#define KORVANE_NO_CALL_CHECKS __attribute__((no_sanitize("function")))
#else
#define KORVANE_NO_CALL_CHECKS
#endif

// Waits for the worker; abandoning the routine waits for the worker to finish.
KORVANE_NO_CALL_CHECKS engine::Routine LoadOnWorker(std::string path, std::function<void(engine::AudioClipPtr)> done) {
    // Path and callback are taken by value because they live in the coroutine's frame across the
    // wait; references to a caller's temporaries would dangle.
    engine::Log::Info("maps", ">Load " + path);
    // Shared between the frame and the waiting lambda, so the load object lives as long as either
    // needs it.
    auto load = std::make_shared<engine::AsyncAudioClipLoad>(path);
    // A named awaiter: GCC 12 destroys a temporary one holding a lambda twice.
    engine::WaitUntil done_loading{[load] { return load->isDone(); }};
    co_await done_loading;
    engine::AudioClipPtr clip = load->clip();
    // A null clip is how the load reports failure. Throwing here, after the wait, raises the error
    // in the routine, and done is not called.
    if (!clip) throw engine::AudioDecodeError(load->error());
    done(std::move(clip));
}

}  // namespace

// The slot is held by reference and must outlive the routine. It is written once, on success;
// after a failed load it keeps its former clip.
engine::Routine ProjectManager::LoadAudioCoroutine(std::string path, engine::AudioClipPtr& slot) {
    return LoadOnWorker(std::move(path), [&slot](engine::AudioClipPtr clip) {
        engine::Log::Info("maps", "Loaded!");
        slot = std::move(clip);
    });
}

engine::Routine ProjectManager::LoadAudioCoroutine(std::string path,
                                                   std::function<void(engine::AudioClipPtr)> onLoaded) {
    return LoadOnWorker(std::move(path), [onLoaded = std::move(onLoaded)](engine::AudioClipPtr clip) {
        engine::Log::Info("maps", "Clip loaded");
        // An empty function is allowed: the clip is then decoded and dropped.
        if (onLoaded) onLoaded(std::move(clip));
    });
}

engine::AudioClipPtr Clone(const engine::AudioClip& clip) {
    // The new clip gets the same length and format, and SetData then fills it from offset 0 with
    // the source's samples.
    auto copy = engine::AudioClip::Create(clip.name(), clip.samples(), clip.channels(), clip.frequency());
    copy->SetData(clip.data().data(), clip.data().size(), 0);
    return copy;
}

}  // namespace ProjectManagement
