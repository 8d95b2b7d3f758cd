/*
 * Defines the process-wide hand-over values and registers the one function that puts them all back
 * to their starting state.
 */
#include "maps/LoadingData.h"

#include "engine/core/StaticServices.h"

int LoadingData::sceneLoadCount = 0;
bool LoadingData::openSignIn = false;
std::shared_ptr<SceneloadParameters> LoadingData::loadparams;
std::shared_ptr<Project> LoadingData::project;
engine::AudioClipPtr LoadingData::aclip;
std::shared_ptr<engine::Sprite> LoadingData::cover;

// Drops only this store's references; an object that someone else still shares stays alive.
void LoadingData::ResetForTests() {
    sceneLoadCount = 0;
    loadparams.reset();
    project.reset();
    aclip.reset();
    cover.reset();
    openSignIn = false;
}

namespace {
const engine::StaticServices::Registration registration("hand-over store", engine::StaticServices::Stage::Game,
                                                        &LoadingData::ResetForTests);
}  // namespace
