#pragma once
// Neighbours of the playing scene that grow later: the finish handler. It offers the calls the
// scene makes and does nothing yet.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "gameplay/CheatEngine.h"
#include "gameplay/ModsBar.h"
#include "gameplay/PlayDisplay.h"
#include "gameplay/tutorial/MapTutorial.h"

class FinishHandler : public engine::Component {
public:
    static inline engine::Ref<FinishHandler> instance;
    void Awake() override { instance = this; }
    void CheckLevelFinish() {}
};
