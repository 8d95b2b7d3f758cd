#pragma once
// The loading window both scenes show while the next one loads: a dimmed full-screen panel with
// the state text, the percentage and a progress bar, faded in by its "StartLoading" state.
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "scenes/SceneControllerUI.h"

namespace InGame::SceneManagement {

// Adds the loading screen component to `host` and builds its window (hidden until a load starts)
// on a root canvas of its own above everything else. `music` fades out while loading; it may be null.
SceneControllerUI* AddLoadingScreen(engine::GameObject* host, engine::AudioSource* music);

}  // namespace InGame::SceneManagement
