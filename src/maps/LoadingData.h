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
    static inline int sceneLoadCount = 0;
    static inline std::shared_ptr<SceneloadParameters> loadparams;
    static inline std::shared_ptr<Project> project;
    static inline engine::AudioClipPtr aclip;
    static inline std::shared_ptr<engine::Sprite> cover;

    static void ResetForTests();
};
