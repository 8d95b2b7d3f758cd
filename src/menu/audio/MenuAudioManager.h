#pragma once
// The menu's theme song: plays it on the menu's music source while the setting Sound.MenuMusicEnabled
// is on, at Sound.MenuMusicVolume / 500, follows both settings within a frame, shows the song's
// title and drives the line spectrum display every frame.
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "menu/audio/SpectrumVisualizers.h"

class MenuAudioManager : public engine::Component {
public:
    engine::Ref<engine::AudioSource> asource;
    engine::Ref<InGame::Menu::LineSpectrumVisualizer> spectrum;
    engine::Ref<engine::ui::Text> audioText;
    bool ThemeSongEnabled = false;
    float Volume = 0;

    void Start() override;
    void Update() override;
    void OnSetOn();
    void OnSetOff();
    void SetAudioText(const std::string& content);
    // The theme song arrived (it decodes in the background): it plays at once while the music is on.
    void SetThemeSong(engine::AudioClipPtr clip);
};
