/*
 * Checks that the registry of static services resets them by stage, whatever order they were
 * registered in. Three file-level registrations append their stage to a shared list when reset,
 * and the test compares that list and the registry's names with the expected order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/StaticServices.h"

namespace {

std::vector<std::string>& Order() {
    // Built on first use, so the list exists even if a reset callback runs during static
    // initialization.
    static std::vector<std::string> order;
    return order;
}

// Registered out of stage order on purpose: the registry orders them.
const engine::StaticServices::Registration game("test game service", engine::StaticServices::Stage::Game,
                                                [] { Order().push_back("game"); });
const engine::StaticServices::Registration scene("test scene owner", engine::StaticServices::Stage::Scene,
                                                 [] { Order().push_back("scene"); });
const engine::StaticServices::Registration engineService("test engine service", engine::StaticServices::Stage::Engine,
                                                         [] { Order().push_back("engine"); });

TEST(StaticServicesTest, ResetsEveryRegisteredServiceSceneOwnersFirstThenEngineThenGame) {
    // Any earlier ResetAll in the same process also ran these callbacks and left entries behind.
    Order().clear();
    engine::StaticServices::ResetAll();
    EXPECT_EQ(Order(), (std::vector<std::string>{"scene", "engine", "game"}));

    std::vector<std::string> names = engine::StaticServices::Names();
    auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("test scene owner"), at("test engine service"));
    EXPECT_LT(at("test engine service"), at("test game service"));
    // The engine's own services are in the list that the test fixtures reset.
    EXPECT_LT(at("frame loop"), static_cast<long>(names.size()));
    EXPECT_LT(at("dispatcher"), static_cast<long>(names.size()));
}

}  // namespace
