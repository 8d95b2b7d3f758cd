#pragma once
// The one list of the process-wide services that keep state between frames and scenes (the engine's
// own, the stores, the session, the hub connection owner, ...). Each service registers, once, how
// it returns to its first-use state; a test fixture then resets them all with one call, so every
// test starts fresh whatever services its binary links. The game itself never resets them.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class StaticServices {
public:
    // Resets run stage by stage: first what owns scene objects (so components are gone before the
    // services they used), then the engine's services, then the game's.
    enum class Stage { Scene, Engine, Game };

    // Registers at static initialisation: `static const StaticServices::Registration r{...};`.
    struct Registration {
        Registration(std::string_view name, Stage stage, void (*reset)());
    };

    static void ResetAll();
    // Names of the registered services, in reset order (for tests of the registry itself).
    static std::vector<std::string> Names();
};

}  // namespace engine
