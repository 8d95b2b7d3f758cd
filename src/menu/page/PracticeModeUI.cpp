/*
 * Runs the practice window from opening to the start of the scene. ShowWindow finds and decodes
 * the audio first and stores the map, difficulty and clip once that has worked; without usable
 * audio the overlay closes and the earlier selection stays. The sliders then hold the player's
 * choices: Update copies them into the labels while the overlay is active, and Record reads them
 * when practice is started. OnPracticeBtnClick hands that record to the scene controller.
 */
#include "menu/page/PracticeModeUI.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "maps/ProjectManager.h"
#include "maps/SSytem.h"
#include "platform/files/Files.h"
#include "scenes/SceneController.h"
#include "scenes/SceneControllerUI.h"

using namespace engine;

namespace InGame::Menu {

std::string PracticeModeUI::AudioPath(const InGame::Models::BasicMapData& map) {
    std::string base;
    try {
        base = ProjectManagement::MapLocation::Of(map.Author, map.Name, map.MapperNick).basePath;
    } catch (const std::exception& e) {
        Log::Warning("menu", "No practice audio for " + map.Trackname() + ": " + e.what());
        return "";
    }
    for (const char* extension : {".mp3", ".ogg"})
        if (platform::files::Exists(base + extension)) return base + extension;
    return "";
}

std::string PracticeModeUI::TimeText(float seconds) {
    // Negative times count as 0 and fractions are dropped, so 65.9 gives "1:05". Minutes do not
    // roll over into hours: 3725 seconds give "62:05".
    int whole = static_cast<int>(std::floor(std::max(0.0f, seconds)));
    std::string s = std::to_string(whole % 60);
    return std::to_string(whole / 60) + ":" + (s.size() < 2 ? "0" + s : s);
}

bool PracticeModeUI::ShowWindow(std::shared_ptr<InGame::Models::BasicMapData> map,
                                const ProjectManagement::DifficultyInfo& difficulty) {
    if (!map) return false;
    std::string path = AudioPath(*map);
    AudioClipPtr clip;
    if (!path.empty()) {
        try {
            clip = ProjectManagement::ProjectManager::LoadAudio(path);
        } catch (const std::exception& e) {
            Log::Error("menu", "The audio of " + map->Trackname() + " does not decode: " + e.what());
        }
    }
    // The clip is null both when no file was found and when decoding threw, so the two failures
    // end here together.
    if (!clip) {
        Log::Warning("menu", "Practice needs the audio of " + map->Trackname() + " in the maps folder");
        Close();
        return false;
    }
    mapInfo = std::move(map);
    difficultyInfo = difficulty;
    selectedClip = clip;
    if (overlay) overlay->SetActive(true);
    if (startTimeSlider) {
        // The range is in whole seconds: a clip of 187.6 seconds gives a maximum of 187, and a
        // clip shorter than one second still gets 1.
        startTimeSlider->SetMaxValue(std::max(1.0f, std::floor(clip->length())));
        startTimeSlider->SetValue(0);
    }
    if (musicSpeedSlider) musicSpeedSlider->SetValue(100);
    if (cubesSpeedSlider) cubesSpeedSlider->SetValue(100);
    return true;
}

std::optional<SceneloadParameters> PracticeModeUI::Record() const {
    if (!mapInfo || !difficultyInfo) return std::nullopt;
    // A missing slider stands for start 0 and normal speed. The speed sliders hold percent, so 85
    // becomes 0.85.
    float start = startTimeSlider ? startTimeSlider->value() : 0;
    float music = musicSpeedSlider ? musicSpeedSlider->value() / 100.0f : 1;
    float cubes = cubesSpeedSlider ? cubesSpeedSlider->value() / 100.0f : 1;
    return SceneloadParameters::AuthorMusicPreset(mapInfo, *difficultyInfo, start, music, cubes, {});
}

void PracticeModeUI::OnPracticeBtnClick() {
    std::optional<SceneloadParameters> record = Record();
    // The record is empty until both the map and the difficulty are set; the click then leaves the
    // stored speeds alone.
    if (!record) return;
    // The older speed settings go back to normal (tenths: 10 is normal).
    SSytem::SetInt("CubesSpeed", 10);
    SSytem::SetInt("MusicSpeed", 10);
    if (auto* controller = InGame::SceneManagement::SceneController::instance.get())
        controller->LoadScene(std::move(*record));
    else
        Log::Error("menu", "No scene controller to start practice of " + mapInfo->Trackname());
}

void PracticeModeUI::Close() {
    if (overlay) overlay->SetActive(false);
}

void PracticeModeUI::Update() {
    if (!overlay || !overlay->activeSelf()) return;
    if (startTimeText && startTimeSlider) startTimeText->SetText(TimeText(startTimeSlider->value()));
    // The label is rounded but the record is not: 84.6 reads "85%" here and starts the scene at
    // 0.846.
    if (musicSpeedText && musicSpeedSlider)
        musicSpeedText->SetText(std::to_string(static_cast<int>(std::lround(musicSpeedSlider->value()))) + "%");
    if (cubesSpeedText && cubesSpeedSlider)
        cubesSpeedText->SetText(std::to_string(static_cast<int>(std::lround(cubesSpeedSlider->value()))) + "%");
}

}  // namespace InGame::Menu
