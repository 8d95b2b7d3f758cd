#include "maps/LoadingData.h"

void LoadingData::ResetForTests() {
    sceneLoadCount = 0;
    loadparams.reset();
    project.reset();
    aclip.reset();
    cover.reset();
}
