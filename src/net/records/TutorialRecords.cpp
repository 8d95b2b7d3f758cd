/*
 * Derives each tutorial step from the difference between successive running totals, and converts
 * the result to and from JSON text.
 */
#include "net/records/TutorialRecords.h"

namespace InGame::Game::Tutorial {

void TutorialResult::AddStep(const std::string& name, const KorvaneServer::Dtos::Mapping::ReplayData& replay) {
    // The subtraction must come before the totals are overwritten: with 10 already sliced and a
    // record at 14, the step gets 4.
    Steps.emplace_back(name, replay.CubesSliced - AllSliced, replay.Missed - AllMissed);
    AllSliced = replay.CubesSliced;
    AllMissed = replay.Missed;
}

std::string TutorialResult::ToJsonText() const { return platform::json::Dump(platform::json::ToJson(*this)); }

TutorialResult TutorialResult::FromJsonText(std::string_view text) {
    return platform::json::FromJson<TutorialResult>(platform::json::Parse(text), "tutorial result");
}

}  // namespace InGame::Game::Tutorial
