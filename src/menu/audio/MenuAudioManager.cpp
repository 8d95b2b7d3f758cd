/*
 * Copies the two music settings into fields and compares them again every frame, so a changed
 * setting triggers one switch or one volume write, not a call per frame. Switching on and a newly
 * arrived clip share one path, which enables the spectrum, plays the source and shows the clip's
 * name.
 */
#include "menu/audio/MenuAudioManager.h"

#include "maps/SettingsManager.h"

namespace {

const SettingsSoundModel& Sound() { return InGame::Settings::SettingsManager::Settings().Sound; }

// A setting of 100 gives a volume of 0.2.
float VolumeOf(int32_t setting) { return static_cast<float>(setting) / 500.0f; }

}  // namespace

void MenuAudioManager::Start() {
    ThemeSongEnabled = Sound().MenuMusicEnabled;
    Volume = VolumeOf(Sound().MenuMusicVolume);
    if (asource) asource->setVolume(Volume);
    if (ThemeSongEnabled) OnSetOn();
}

void MenuAudioManager::Update() {
    if (Sound().MenuMusicEnabled != ThemeSongEnabled) {
        ThemeSongEnabled = Sound().MenuMusicEnabled;
        if (ThemeSongEnabled)
            OnSetOn();
        else
            OnSetOff();
    }
    if (float volume = VolumeOf(Sound().MenuMusicVolume); volume != Volume) {
        if (asource) asource->setVolume(volume);
        Volume = volume;
    }
    if (spectrum) spectrum->UpdateData();
}

void MenuAudioManager::OnSetOn() {
    if (spectrum) spectrum->SetEnabled(true);
    if (!asource) return;
    asource->Play();
    SetAudioText(asource->clip() ? asource->clip()->name() : "");
}

void MenuAudioManager::OnSetOff() {
    if (spectrum) spectrum->SetEnabled(false);
    if (asource) asource->Stop();
    SetAudioText("");
}

void MenuAudioManager::SetAudioText(const std::string& content) {
    if (!audioText) return;
    audioText->SetText(content.empty() ? "" : "\u266A    " + content + "    \u266A");
}

void MenuAudioManager::SetThemeSong(engine::AudioClipPtr clip) {
    if (!asource) return;
    asource->setClip(std::move(clip));
    // With the music off the clip is just stored, and the next OnSetOn plays it.
    if (ThemeSongEnabled) OnSetOn();
}
