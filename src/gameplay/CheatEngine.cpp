/*
 * Keeps two lists of beat pointers, the beats in flight and those the automatic saber has spared,
 * and applies the panel's switches once a frame. AddCube and RemoveCube change the lists from
 * outside; Update first drops beats that are gone, then cuts, winds and fades. doWind and
 * doSkipToEnd work as one-shot buttons: Update clears them and hands over to WindTo.
 */
#include "gameplay/CheatEngine.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "gameplay/BeatManager.h"
#include "gameplay/GameManager.h"

using namespace engine;
using InGame::Game::Beats::IBeat;

namespace {
// How close to the play area a beat comes before the automatic saber cuts it.
constexpr float kAutoSaberReach = 2;
}  // namespace

void CheatEngine::AddCube(IBeat* cube) {
    if (!Application::isEditor() || !cube) return;
    cubes_.push_back(cube);
}

void CheatEngine::RemoveCube(IBeat* beat) {
    if (!Application::isEditor()) return;
    std::erase(cubes_, beat);
    std::erase(letThrough_, beat);
}

void CheatEngine::Update() {
    if (!Application::isEditor()) return;
    GameManager* gm = GameManager::instance.get();
    if (keyboardControl && gm && Input::GetKeyDown(KeyCode::Escape)) {
        if (gm->paused)
            gm->Unpause();
        else
            gm->Pause();
    }
    if (asource && gm && !gm->paused) asource->setPitch(pitch);
    std::erase_if(cubes_, [](IBeat* b) { return b->IsGone(); });
    std::erase_if(letThrough_, [](IBeat* b) { return b->IsGone(); });
    if (autoSaber && bm) {
        // The beats in reach are gathered first and cut in a second loop, so that a RemoveCube
        // call during Destroy cannot change cubes_ while it is being walked.
        std::vector<IBeat*> near;
        for (IBeat* beat : cubes_)
            if (beat->GetClass()->type != BeatCubeClass::Type::Bomb &&
                std::find(letThrough_.begin(), letThrough_.end(), beat) == letThrough_.end() && beat->Placement() &&
                beat->Placement()->position().z <= bm->playAreaZ + kAutoSaberReach)
                near.push_back(beat);
        for (IBeat* beat : near) {
            // A spared beat uses up one miss and is remembered, so the next frame neither counts
            // nor cuts it: with makeMisses at 2, two beats pass and the third is cut.
            if (makeMisses > 0) {
                --makeMisses;
                letThrough_.push_back(beat);
            } else {
                beat->Destroy();
            }
        }
    }
    if (doWind) {
        doWind = false;
        WindTo(time);
    }
    if (doSkipToEnd) {
        doSkipToEnd = false;
        if (asource && asource->clip()) WindTo(std::max(0.0f, asource->clip()->length() - 5));
    }
    for (auto& key : keys)
        if (key) key->color.a = std::max(0.0f, key->color.a - Time::unscaledDeltaTime() * 0.5f);
}

void CheatEngine::WindTo(float seconds) {
    if (!asource) return;
    asource->setTime(seconds);
    // A beat timed exactly at the target stays. Winding back adds none of the dropped beats again.
    if (bm) std::erase_if(bm->Beats, [seconds](const BeatCubeClass* b) { return b->time < seconds; });
    Log::Info("game", "Developer wind to " + std::to_string(seconds) + " s");
}
