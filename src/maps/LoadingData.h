#pragma once
// What one scene hands to the next: the hand-over record and what the project loaders made of it.
// Lives for the whole process.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/render/Texture.h"
#include "maps/Project.h"
#include "maps/SceneloadParameters.h"

class LoadingData {
public:
    // Menu starts of the process; the launch ping goes out at the first.
    // (Defined in the .cpp, not inline, so that every user links the file that registers the reset.)
    static int sceneLoadCount;
    static std::shared_ptr<SceneloadParameters> loadparams;
    static std::shared_ptr<Project> project;
    static engine::AudioClipPtr aclip;
    static std::shared_ptr<engine::Sprite> cover;
    // A guest asked at the finish screen to log in: the menu opens its sign-in window once, when
    // it is back.
    static bool openSignIn;

    static void ResetForTests();
};
