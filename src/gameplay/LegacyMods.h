#pragma once
// The first modifier model, from before the modifier records of the item database. The session
// state still makes its list; nothing reads it or the cube speeds.
#include <string>

#include "engine/core/Component.h"

namespace InGame::Mods {

class Mod {
public:
    virtual ~Mod() = default;
    std::string name;
    bool isActive = false;
    virtual float GetCubeSpeed() const { return 1; }
};

class SlowDownMod : public Mod {
public:
    SlowDownMod() { name = "SlowDown"; }
    float GetCubeSpeed() const override { return 0.5f; }
};

class ModsManager : public engine::Component {};

}  // namespace InGame::Mods
