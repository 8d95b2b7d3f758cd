#pragma once
// The playing scene's neighbours, gathered for the scene's builder and its coordinator.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "gameplay/CheatEngine.h"
#include "gameplay/FinishHandler.h"
#include "gameplay/ModsBar.h"
#include "gameplay/PlayDisplay.h"
#include "gameplay/tutorial/MapTutorial.h"
