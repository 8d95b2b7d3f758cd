/*
 * Carries a scene change from the call to the end of the project loader. IELoadScene publishes the
 * record, clears the old map and shares one ProjectLoaderRun between two coroutines: RunLoader,
 * which reports into it, and the loading screen, which polls it to decide when and where to
 * switch. The hit-sound pool is rebuilt on each load, with its size read afresh from the data
 * folder.
 */
#include "scenes/SceneController.h"

#include <charconv>
#include <filesystem>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "maps/LoadingData.h"
#include "scenes/SceneControllerUI.h"
#include "net/Payload.h"
#include "platform/device/NativeSoundPool.h"
#include "platform/files/Files.h"
#include "platform/text/Trim.h"

namespace InGame::SceneManagement {

using LoadType = SceneloadParameters::LoadType;
using platform::device::NativeSoundPool;

namespace {

constexpr int kDefaultStreamCount = 20;
constexpr int kHitSoundCount = 10;

// Success is recorded only on a normal return: an exception leaves before the flag is set, and
// failed() then sees a finished run without success. The loader is owned by this frame, so it
// stays alive for as long as its own coroutine runs.
engine::Routine RunLoader(std::unique_ptr<IProjectLoader> loader, SceneloadParameters record,
                          std::shared_ptr<ProjectLoaderRun> run) {
    co_await loader->LoadProject(std::move(record));
    run->succeeded = true;
}

}  // namespace

void SceneController::Init(SceneControllerUI* loadingScreen) {
    instance = this;
    ui = loadingScreen;
}

void SceneController::LoadScene(SceneloadParameters loadpamars) { StartCoroutine(IELoadScene(std::move(loadpamars))); }

engine::Routine SceneController::IELoadScene(SceneloadParameters record) {
    if (loading_) {
        engine::Log::Warning("scenes",
                             "A scene is already loading; the load of \"" + record.Trackname() + "\" is ignored");
        co_return;
    }
    // Stays true for the rest of this controller's life; the next scene brings a controller of its
    // own that starts at false.
    loading_ = true;
    // A copy, since the record itself is moved into the loader below. It has to be in place before
    // the loading screen starts, because IELoad reads the type from it to choose the scene.
    LoadingData::loadparams = std::make_shared<SceneloadParameters>(record);
    if (record.Type != LoadType::Menu) {
        // The playing scene must never find the previous map under the new record.
        LoadingData::project.reset();
        LoadingData::aclip.reset();
        LoadingData::cover.reset();
    }
    std::unique_ptr<IProjectLoader> loader = PickProjectLoader(record.Type);
    LoadHitSounds();

    // The screen gets the run before its routine is assigned; finished() asks for a routine state
    // first, so until then the loader counts as still running.
    auto run = std::make_shared<ProjectLoaderRun>();
    if (ui)
        ui->Load(run);
    else
        engine::Log::Error("scenes", "No loading screen is registered in this scene; the scene stays");
    run->routine = StartCoroutine(RunLoader(std::move(loader), std::move(record), run));
    co_await run->routine;
}

int SceneController::StreamCount() {
    const std::string path = engine::Application::persistentDataPath() + "/streamcount.txt";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return kDefaultStreamCount;
    std::string text;
    try {
        text = platform::files::ReadAll(path).value_or("");
    } catch (const std::exception& e) {
        engine::Log::Warning("scenes",
                             std::string("\"/streamcount.txt\" cannot be read, using 20 streams: ") + e.what());
        return kDefaultStreamCount;
    }
    std::string_view number = platform::text::TrimWhiteSpace(text);
    // from_chars takes no leading plus, so one is dropped: "+24" gives 24. "12a" stops before the
    // end, "0" is below 1 and "++5" does not parse, so these fall back to 20.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    int count = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), count);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || count < 1) {
        // At most 40 bytes of the file are quoted, so a large one does not fill the log.
        std::string shown(platform::text::TrimWhiteSpace(text).substr(0, 40));
        engine::Log::Warning("scenes", "\"/streamcount.txt\" holds \"" + shown +
                                           "\", not a stream count of at least 1; using 20 streams");
        return kDefaultStreamCount;
    }
    return count;
}

void SceneController::LoadHitSounds() {
    std::vector<int>& ids = GameNet::Payload::HitSoundIds;
    // Ids in the list come from an earlier call, so the sounds are unloaded first and then their
    // pool is released.
    if (!ids.empty()) {
        for (int id : ids) NativeSoundPool::Unload(id);
        NativeSoundPool::ReleasePool();
    }
    NativeSoundPool::MakePool(StreamCount());
    ids.clear();
    const std::string folder = engine::Application::assetsPath() + "/ShortHits/HitShort";
    // The files run from HitShort1.ogg to HitShort10.ogg. An id of 0 means the sound did not load,
    // so the list can end up shorter than ten.
    for (int i = 1; i <= kHitSoundCount; ++i) {
        // A sound that does not load is logged by the pool and left out, so a cut never draws a
        // silent id.
        if (int id = NativeSoundPool::Load(folder + std::to_string(i) + ".ogg")) ids.push_back(id);
    }
}

// Both references are static and would otherwise carry over from one test to the next.
void SceneController::ResetForTests() {
    instance = nullptr;
    ui = nullptr;
}

namespace {
const engine::StaticServices::Registration registration("scene controller", engine::StaticServices::Stage::Game,
                                                        &SceneController::ResetForTests);
}  // namespace

}  // namespace InGame::SceneManagement
