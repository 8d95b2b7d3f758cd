/*
 * Answers advertisement calls locally: Initialize, IsReady and Show each become a log line and an
 * entry in one process-wide request list, and no placement is ever reported ready. IsReady and
 * Show do not look at the initialized flag, so they are recorded even before Initialize.
 */
#include "platform/device/Advertisement.h"

#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "platform/config/Secrets.h"

namespace platform::device {
namespace {

struct State {
    bool initialized = false;
    std::vector<std::string> requests;
};

State& S() {
    static State state;
    return state;
}

// Logs first, because the move into the list gives the text away.
void Record(std::string line) {
    engine::Log::Info("device", "Advertisement: " + line);
    S().requests.push_back(std::move(line));
}

}  // namespace

std::string Advertisement::GameId() { return platform::config::Secret("ADVERTISING_GAME_ID", "korvane-desktop"); }

bool Advertisement::isInitialized() { return S().initialized; }

void Advertisement::Initialize(const std::string& gameId, bool testMode) {
    S().initialized = true;
    Record("initialise with game id \"" + gameId + "\"" + (testMode ? " in test mode" : ""));
}

bool Advertisement::IsReady(std::string_view placementId) {
    Record("is \"" + std::string(placementId) + "\" ready? no");
    return false;
}

void Advertisement::Show(std::string_view placementId) {
    Record("show \"" + std::string(placementId) + "\": nothing to show");
}

const std::vector<std::string>& Advertisement::requests() { return S().requests; }

// Replacing the whole state clears the flag and the list together; a reference taken from
// requests() stays valid but then shows an empty list.
void Advertisement::ResetForTests() { S() = State{}; }

namespace {
const engine::StaticServices::Registration registration("advertisements", engine::StaticServices::Stage::Game,
                                                        &Advertisement::ResetForTests);
}  // namespace

}  // namespace platform::device
