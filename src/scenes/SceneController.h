#pragma once
// The entry of every scene change: a caller hands over a record, and the load routine stores it,
// rebuilds the hit-sound pool, starts the loading screen and runs the project loader that fits the
// record. Each scene registers its own controller and loading screen when it is created.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "maps/SceneloadParameters.h"
#include "scenes/ProjectLoaders.h"

namespace InGame::SceneManagement {

class SceneControllerUI;

// How the project loader of the load in progress is doing; the loading screen switches scenes
// only once it has finished.
struct ProjectLoaderRun {
    engine::RoutineHandle routine;
    bool succeeded = false;

    bool finished() const { return routine.state() && routine.isDone(); }
    bool failed() const { return finished() && !succeeded; }
};

class SceneController : public engine::Component {
public:
    static inline engine::Ref<SceneController> instance;
    static inline engine::Ref<SceneControllerUI> ui;

    // Makes this the current scene's controller, with its loading screen.
    void Init(SceneControllerUI* loadingScreen);

    void LoadScene(SceneloadParameters loadpamars);
    // A second load while one is under way (a double tap) is refused with a warning: two
    // background loads would hold each other up for good.
    engine::Routine IELoadScene(SceneloadParameters record);
    bool isLoading() const { return loading_; }

    // Empties and releases the hit-sound pool, then makes a new one with the ten packaged hit
    // sounds; their ids go to GameNet::Payload::HitSoundIds.
    static void LoadHitSounds();
    // The pool's stream count: "/streamcount.txt" when it holds a whole number of at least 1,
    // else 20 (with a warning when the file is there).
    static int StreamCount();

    static void ResetForTests();

private:
    bool loading_ = false;
};

}  // namespace InGame::SceneManagement
