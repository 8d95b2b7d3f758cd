#pragma once
// Neighbours of the playing scene that grow later: live beats and the tutorial director. Each
// offers the calls the scene makes and does nothing yet.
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

// The live beat generator of own audio files.
class BeatsAnalyzer : public engine::Component {
public:
    void AnalyzerUpdate() {}
};
