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
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ThemedControls.h"
#include "maps/SSytem.h"
#include "maps/SettingsManager.h"
#include "menu/MenuScene.h"
#include "menu/audio/MenuMusic.h"
#include "menu/own/OwnMusicPage.h"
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
    // A player who has played before: no tutorial offer over the menu.
    for (const char* f : {"/maps", "/data", "/data/account"}) std::filesystem::create_directories(stage.dataPath() + f);
    SceneManager::LoadScene(menu::kMenuSceneName);
    stage.Frames(2);
    // The player opens the own music from the play button.
    if (!menu::Current().pages) throw std::runtime_error("the menu has no pages");
    menu::Current().pages->OnOwnBtnClick();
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

// The own music page over the lower strip, with the player's tracks listed.
void OwnPage(gallery::Stage& stage, Transform* canvas) {
    static DatabaseManagement::DatabaseContainer container;
    container = {};
    std::string root = stage.dataPath() + "/Music";
    MusicFolder(root);
    InGame::Settings::SettingsManager::Settings().Menu.MusicFolder = root;
    auto page = InGame::UI::Overlays::BuildOwnMusicPage(canvas, &container);
    ui::RectOf(page.root)->SetOffsetMin({0, menu::kMenuMusicHeight - 60});
    stage.Frames(1);
    InGame::UI::Overlays::OwnMusicPayload::WaitForScan();
    stage.Frames(1);
}

// A layout with the bars along the bottom instead of the line.
void SpectrumBarsShot(gallery::Stage& stage) {
    ui::Image* ground = MenuGround();
    Transform* canvas = ground->transform();
    auto* source = GameObject::Create("Music")->AddComponent<AudioSource>();
    menu::MenuMusicParts parts = menu::AddMenuMusic(canvas, source);
    parts.audio->spectrum = nullptr;
    parts.line->gameObject()->SetActive(false);
    SpectrumVisualizer* bars = menu::AddSpectrumBars(canvas, source, ground);
    ui::RectOf(bars->gameObject())->SetOffsetMax({-ui::theme::kSpace6, menu::kMenuMusicHeight - 60});
    OwnPage(stage, canvas);
    bars->Init();
    UntilThemePlays(stage, source);
    stage.Seconds(3);
}

// A layout with the mirrored bars along the bottom over a light that pulses with the bass.
void MirroredSpectrumShot(gallery::Stage& stage) {
    SSytem::SetBool("MenuMusic", true);
    SSytem::SetBool("KickVideo", true);
    Transform* canvas = MenuGround()->transform();
    GameObject* strip = ui::CreateUiObject("Strip", canvas);
    ui::RectOf(strip)->SetAnchors({0, 0}, {1, 0});
    ui::RectOf(strip)->SetPivot({0.5f, 0});
    ui::RectOf(strip)->SetSizeDelta({0, menu::kMenuMusicHeight - 60});
    GameObject* glow = ui::CreateUiObject("Background", strip->transform());
    ui::RectOf(glow)->SetSizeDelta({1400, 420});
    auto* glowImage = glow->AddComponent<ui::Image>();
    glowImage->sprite = shapes::Glow();
    glowImage->color = Color(ui::theme::kLeftSaber.r, ui::theme::kLeftSaber.g, ui::theme::kLeftSaber.b, 0.45f);
    glowImage->raycastTarget = false;
    MenuSpectrum* display = menu::AddMenuSpectrum(strip->transform(), glow->transform());
    OwnPage(stage, canvas);
    UntilThemePlays(stage, display->source.get());
    stage.Seconds(3);
}

const gallery::Registration ownMusic{"menu-own-music", OwnMusicShot};
const gallery::Registration spectrumBars{"menu-spectrum-bars", SpectrumBarsShot};
const gallery::Registration mirroredSpectrum{"menu-spectrum-mirrored", MirroredSpectrumShot};

}  // namespace
