// The menu with the player's own music and the theme playing, and the two bar displays of other
// menu layouts over the theme.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "app/gallery/Gallery.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ThemedControls.h"
#include "maps/SSytem.h"
#include "maps/SettingsManager.h"
#include "menu/MenuScene.h"
#include "menu/audio/MenuMusic.h"
#include "menu/own/OwnMusicUI.h"

using namespace engine;

namespace {

// A phone's music folder: albums in folders, loose downloads, and files that are not music.
void MusicFolder(const std::string& root) {
    namespace fs = std::filesystem;
    const char* files[] = {
        "Aurora Vale - Midnight Drive.mp3",
        "Aurora Vale - Glass Horizon.mp3",
        "Downloads/Kestrel - Paper Planes.ogg",
        "Downloads/voice note 2031.m4a",
        "Downloads/lecture.wav",
        "Neon Atlas/Neon Atlas - City of Wires.mp3",
        "Neon Atlas/Neon Atlas - Static Bloom - Remix.mp3",
        "Neon Atlas/cover.jpg",
        "Ringtones/Marimba Dawn.ogg",
        "The Lanterns - Slow Burn.ogg",
        "untitled_take3.mp3",
    };
    for (const char* name : files) {
        fs::path path = fs::path(root) / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "";
    }
}

// Frames until the theme, which decodes on a thread of its own, plays on `source`.
void UntilThemePlays(gallery::Stage& stage, AudioSource* source) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(source->clip() && source->isPlaying()) && std::chrono::steady_clock::now() < deadline) {
        stage.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!source->clip()) throw std::runtime_error("the menu theme did not load (is frozen-bubble-data installed?)");
}

void OwnMusicShot(gallery::Stage& stage) {
    std::string root = stage.dataPath() + "/Music";
    MusicFolder(root);
    InGame::Settings::SettingsManager::Settings().Menu.MusicFolder = root;
    SceneManager::LoadScene(menu::kMenuSceneName);
    stage.Frames(2);
    InGame::UI::Overlays::OwnMusicPayload::WaitForScan();
    stage.Frames(2);
    GameObject* controller = GameObject::Find("MenuController");
    if (!controller) throw std::runtime_error("the menu has no controller");
    UntilThemePlays(stage, controller->GetComponent<AudioSource>());
    stage.Seconds(2.5);
}

ui::Image* MenuGround() {
    ui::Canvas* canvas = ui::controls::ScreenCanvas("Menu canvas");
    auto* ground = canvas->gameObject()->AddComponent<ui::Image>();
    ground->color = ui::theme::kBackground;
    return ground;
}

void SpectrumBarsShot(gallery::Stage& stage) {
    ui::Image* ground = MenuGround();
    Transform* canvas = ground->transform();
    auto* source = GameObject::Create("Music")->AddComponent<AudioSource>();
    // This layout shows the bars instead of the line.
    menu::MenuMusicParts parts = menu::AddMenuMusic(canvas, source);
    parts.audio->spectrum = nullptr;
    parts.line->gameObject()->SetActive(false);
    SpectrumVisualizer* bars = menu::AddSpectrumBars(canvas, source, ground);
    stage.Frames(2);
    bars->Init();
    UntilThemePlays(stage, source);
    stage.Seconds(3);
}

void MirroredSpectrumShot(gallery::Stage& stage) {
    SSytem::SetBool("MenuMusic", true);
    SSytem::SetBool("KickVideo", true);
    Transform* canvas = MenuGround()->transform();
    GameObject* glow = ui::CreateUiObject("Background", canvas);
    ui::RectOf(glow)->SetSizeDelta({900, 900});
    auto* glowImage = glow->AddComponent<ui::Image>();
    glowImage->color = Color(ui::theme::kAccent.r, ui::theme::kAccent.g, ui::theme::kAccent.b, 0.18f);
    ui::theme::Round(glowImage, 450);
    MenuSpectrum* display = menu::AddMenuSpectrum(canvas, glow->transform());
    stage.Frames(2);
    UntilThemePlays(stage, display->source.get());
    stage.Seconds(3);
}

const gallery::Registration ownMusic{"menu-own-music", OwnMusicShot};
const gallery::Registration spectrumBars{"menu-spectrum-bars", SpectrumBarsShot};
const gallery::Registration mirroredSpectrum{"menu-spectrum-mirrored", MirroredSpectrumShot};

}  // namespace
