#pragma once
// The result of one tutorial run, sent to the game server as JSON text with "Tutorial_Played". Its
// text keeps the declared member names (first letter upper case), not the hub's camelCase.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/records/RecordJson.h"
#include "net/records/ReplayRecords.h"

namespace InGame::Game::Tutorial {

class TutorialStep {
public:
    std::string Name;  // "Dir", "Points", "Colors", "Lines" or "Bombs"
    int32_t Sliced = 0;
    int32_t Missed = 0;

    TutorialStep() = default;
    TutorialStep(std::string name, int32_t sliced, int32_t missed)
        : Name(std::move(name)), Sliced(sliced), Missed(missed) {}

    // Sliced / (Sliced + Missed); not a number for a step without beats.
    float Accuracy() const { return static_cast<float>(Sliced) / static_cast<float>(Sliced + Missed); }

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Name", self.Name);
        field("Sliced", self.Sliced);
        field("Missed", self.Missed);
        // JSON has no number for "not a number": the step without beats writes the text "NaN".
        field("Accuracy", platform::json::Computed{[&] {
                  float accuracy = self.Accuracy();
                  return accuracy == accuracy ? platform::json::FloatJson(accuracy) : GameNet::Json("NaN");
              }});
    }
};

class TutorialResult {
public:
    int32_t AllSliced = 0;  // beats cut over the whole run so far
    int32_t AllMissed = 0;
    std::vector<TutorialStep> Steps;  // one per finished step, in order

    // Not written.
    float Accuracy() const { return static_cast<float>(AllSliced) / static_cast<float>(AllSliced + AllMissed); }

    // Closes a step from the running play record: what it added since the last step.
    void AddStep(const std::string& name, const KorvaneServer::Dtos::Mapping::ReplayData& replay);

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("AllSliced", self.AllSliced);
        field("AllMissed", self.AllMissed);
        field("Steps", self.Steps);
    }
    // The text "Tutorial_Played" carries, without indentation, and a record read back from it (the
    // steps' accuracies are computed, not read). Malformed text throws platform::json::JsonError.
    std::string ToJsonText() const;
    static TutorialResult FromJsonText(std::string_view text);
};

}  // namespace InGame::Game::Tutorial
