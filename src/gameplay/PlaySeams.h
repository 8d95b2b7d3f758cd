#pragma once
// A neighbour of the playing scene that grows later: the tutorial director. It offers the
// calls the scene makes and does nothing yet.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "gameplay/CheatEngine.h"
#include "gameplay/FinishHandler.h"
#include "gameplay/ModsBar.h"
#include "gameplay/PlayDisplay.h"

class MapTutorial : public engine::Component {
public:
    void StartTutorial() {}
};
