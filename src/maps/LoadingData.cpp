#include "maps/LoadingData.h"

#include "engine/core/StaticServices.h"

void LoadingData::ResetForTests() {
    sceneLoadCount = 0;
    loadparams.reset();
    project.reset();
    aclip.reset();
    cover.reset();
}

namespace {
const engine::StaticServices::Registration registration("hand-over store", engine::StaticServices::Stage::Game,
                                                        &LoadingData::ResetForTests);
}  // namespace
