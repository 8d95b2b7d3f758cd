// The loading screen, the playing scene in flight, paused and lost, and the modifiers screen.
#include <cmath>
#include <memory>

#include "app/gallery/Gallery.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ThemedControls.h"
#include "gameplay/BeatManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/hp/HPManager.h"
#include "gameplay/ScoringManager.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/LoadingData.h"
#include "maps/SceneloadParameters.h"
#include "maps/ShopDatabase.h"
#include "menu/MenuScene.h"
#include "menu/mods/ModsScreen.h"
#include "scenes/SceneController.h"
#include "scenes/SceneControllerUI.h"

using namespace engine;
using InGame::Game::Scoring::Mods::ModEnum;
using Type = BeatCubeClass::Type;
using Sub = BeatCubeClass::SubType;

namespace {

InGame::Menu::Mods::ModSO Mod(ModEnum flag) {
    for (const auto& m : SODB::Instance().mods)
        if (m.modEnum == flag) return m;
    return {};
}

// A music track of a steady kick and a pad, long enough to show a real time read-out.
AudioClipPtr Music(float seconds) {
    constexpr int rate = 44100;
    auto samples = static_cast<std::size_t>(seconds * rate);
    std::vector<float> data(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        float t = static_cast<float>(i) / rate;
        float beat = std::fmod(t, 0.5f);
        float kick = std::sin(2 * 3.14159f * 60 * t) * std::exp(-beat * 18);
        float pad = 0.15f * std::sin(2 * 3.14159f * 220 * t) * (0.6f + 0.4f * std::sin(t));
        data[i] = 0.5f * kick + pad;
    }
    auto clip = AudioClip::Create("Neon Run", samples, 1, rate);
    clip->SetData(data.data(), data.size(), 0);
    return clip;
}

// Two bars of a map as a mapper writes it: cubes and arrows for both sabers on all four lanes,
// a hold line and a bomb, every half beat from the second second on.
std::vector<BeatCubeClass> Beats() {
    std::vector<BeatCubeClass> beats;
    const Sub arrows[] = {Sub::Down, Sub::Up, Sub::Left, Sub::Right, Sub::Random};
    for (int i = 0; i < 480; ++i) {
        float time = 2.0f + i * 0.25f;
        int road = (i * 3) % 4;
        BeatCubeClass b(time, road, i % 7 == 3 ? Type::Bomb : (i % 5 == 2 ? Type::Point : Type::Dir));
        b.saberType = road < 2 ? -1 : 1;
        b.subType = arrows[i % 5];
        b.level = i % 3 == 1 ? 1 : 0;
        if (i % 11 == 6) {
            b.type = Type::Line;
            b.lineLenght = 1.0f;
            b.lineEndRoad = road;
        }
        beats.push_back(b);
        // Pairs now and then: one beat for each saber at once.
        if (i % 4 == 0) {
            BeatCubeClass pair(time, 3 - road, Type::Dir);
            pair.saberType = -b.saberType;
            pair.subType = arrows[(i + 2) % 5];
            beats.push_back(pair);
        }
    }
    return beats;
}

// Starts the playing scene on the demo map with Hard and Double Time, as a published map.
void StartPlay(gallery::Stage& stage) {
    auto project = std::make_shared<Project>();
    Difficulty d;
    d.name = "Expert";
    d.id = 0;
    d.speed = 1;
    d.beatCubeList = Beats();
    project->difficulties.push_back(std::move(d));
    project->author = "Nova Sky";
    project->name = "Neon Run";
    LoadingData::project = project;
    LoadingData::aclip = Music(150);
    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->Author = "Nova Sky";
    map->Name = "Neon Run";
    ProjectManagement::DifficultyInfo info;
    info.name = "Expert";
    info.id = 0;
    LoadingData::loadparams = std::make_shared<SceneloadParameters>(
        SceneloadParameters::AuthorMusicPreset(map, info, {Mod(ModEnum::Hard), Mod(ModEnum::DoubleTime)}));
    // Time travel equipped, with charges left.
    Prefs& prefs = AdvancedSaveManager::prefs();
    prefs.skillSelected = 0;
    if (prefs.skills.empty()) prefs.skills.resize(2);
    // No charge while the demo player misses: the shot shows play, not a time travel.
    prefs.skills[0].count = 0;
    SceneManager::LoadScene(gameplay::kGameSceneName);
    stage.Frames(1);
    // Both thumbs on the glass: the sabers show where they point.
    float w = static_cast<float>(stage.width()), h = static_cast<float>(stage.height());
    Input::FingerDown(1, Vector2(w * 0.28f, h * 0.30f));
    Input::FingerDown(2, Vector2(w * 0.72f, h * 0.26f));
    stage.Frames(2);
    // Five seconds in, with a good run going: the cuts are the bot's job in tests; here the score
    // is that of a player who has cut everything so far.
    for (int i = 0; i < 40; ++i) {
        float t = i / 40.0f;
        Input::FingerMove(1, Vector2(w * (0.25f + 0.06f * std::sin(t * 9)), h * (0.30f + 0.05f * std::cos(t * 7))));
        Input::FingerMove(2, Vector2(w * (0.74f + 0.05f * std::cos(t * 8)), h * (0.27f + 0.06f * std::sin(t * 6))));
        stage.Frames(8);
        // The demo player cuts nothing; the health of one who does.
        GameManager::instance->hpManager->SetHP(88);
    }
    // The record of a player who has cut nearly everything so far.
    auto& replay = GameManager::instance->scoringManager->Replay;
    replay.Score = 18420;
    replay.CubesSliced = 47;
    replay.Missed = 1;
    GameManager::instance->scoringManager->comboMultiplier = 4;
    GameManager::instance->scoringManager->comboValue = 11;
    prefs.skills[0].count = 3;
    GameManager::instance->StartForUI();
    GameManager::instance->missAnim->OnAnimationEnd();
    stage.Frames(1);
}

const gallery::Registration loading{"loading", [](gallery::Stage& stage) {
                                        SceneManager::LoadScene(menu::kMenuSceneName);
                                        stage.Frames(2);
                                        auto* ui = FindObjectOfType<InGame::SceneManagement::SceneControllerUI>();
                                        if (!ui || !ui->window)
                                            throw std::runtime_error("the menu has no loading screen");
                                        ui->window->gameObject()->SetActive(true);
                                        ui->window->Play("StartLoading");
                                        ui->ShowProgress(0.62f);
                                        stage.Frames(30);
                                    }};

const gallery::Registration play{"play", [](gallery::Stage& stage) { StartPlay(stage); }};

const gallery::Registration paused{"play-paused", [](gallery::Stage& stage) {
                                       StartPlay(stage);
                                       GameManager::instance->Pause();
                                       stage.Frames(10);
                                   }};

const gallery::Registration gameOver{"game-over", [](gallery::Stage& stage) {
                                         StartPlay(stage);
                                         InGame::Game::HP::HPManager* hp = GameManager::instance->hpManager.get();
                                         for (int i = 0; i < 12 && hp->isAlive; ++i) {
                                             hp->OnMiss();
                                             stage.Frames(2);
                                         }
                                         stage.Frames(90);
                                     }};

const gallery::Registration modifiers{
    "modifiers", [](gallery::Stage& stage) {
        ui::Canvas* canvas = ui::controls::ScreenCanvas("Menu canvas");
        auto* ground = canvas->gameObject()->AddComponent<ui::Image>();
        ground->color = ui::theme::kBackground;
        auto* mods = InGame::Menu::Mods::BuildModsScreen(canvas->transform(), SODB::Instance());
        stage.Frames(1);
        mods->Open(false);
        stage.Frames(2);
        for (auto& item : mods->modsButtons)
            if (item->mod.modEnum == ModEnum::Hard || item->mod.modEnum == ModEnum::DoubleTime) item->OnClick();
        stage.Frames(10);
    }};

}  // namespace
