#pragma once
// The score of the current play: the play record with map, difficulty, nick and modifiers, what
// each cut, miss and held line adds to it, and the combo bar with its multiplier 1, 2, 4, 8, 16.
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "gameplay/PlayLinks.h"
#include "maps/BeatCubeClass.h"
#include "maps/MapCatalogue.h"
#include "maps/SceneloadParameters.h"
#include "maps/ShopDatabase.h"
#include "net/records/ReplayRecords.h"

namespace InGame::Game {

namespace HP {
class HPManager;
}

class ScoringManager : public engine::Component {
public:
    using ModEnum = InGame::Game::Scoring::Mods::ModEnum;

    // Scene links.
    engine::Ref<PlayCoordinator> gm;
    const SODB* sodb = nullptr;  // not read here
    engine::Ref<HP::HPManager> hpManager;

    // The play record; a new one at every start of the scene.
    KorvaneServer::Dtos::Mapping::ReplayData Replay;
    SceneloadParameters::LoadType Loadtype = SceneloadParameters::LoadType::Menu;
    float comboValue = 0;      // the combo bar's content
    float comboValueMax = 16;  // the bar's size
    float comboMultiplier = 1;
    float maxCombo = 1;  // the highest multiplier of this play
    float scoreMultiplier = 1;

    // Starts the play record; the coordinator calls it once at its start-up with what the scene
    // hand-over holds. The nick is the signed-in player's (none for a guest).
    void OnGameStart(const InGame::Models::BasicMapData& map,
                     const std::optional<ProjectManagement::DifficultyInfo>& difficulty,
                     const Difficulty& projectDifficulty, SceneloadParameters::LoadType loadtype,
                     const std::vector<InGame::Menu::Mods::ModSO>& mods);

    // A beat was cut (a hit bomb costs), or it passed (a bomb left alone earns). Any beat object
    // or handle to one whose GetClass() gives its record.
    template <class Beat>
    void OnCubeHit(const Beat& beat) {
        if (IsBomb(beat))
            Penalty();
        else
            Credit();
    }
    template <class Beat>
    void OnCubeMiss(const Beat& beat) {
        if (IsBomb(beat))
            Credit();
        else
            Penalty();
    }
    // Every frame a line is held: the score grows with the time held.
    void OnLineHold();
    // A line completed: it counts as cut; its score came while holding.
    void OnLineHit();

    void Credit();
    void Penalty();

    // The combo step, once per frame while the game is not paused.
    void Update() override;

    // The running grade shown during play; the grade of a sent play comes from the server.
    static Ranking::Grade GetRuntimeGrade(float accuracy, int misses);

private:
    template <class Beat>
    static bool IsBomb(const Beat& beat) {
        if constexpr (requires { beat->GetClass(); })
            return TypeOf(beat->GetClass()) == BeatCubeClass::Type::Bomb;
        else
            return TypeOf(beat.GetClass()) == BeatCubeClass::Type::Bomb;
    }
    // The record itself, or a pointer or handle to it.
    template <class Record>
    static BeatCubeClass::Type TypeOf(const Record& record) {
        if constexpr (requires { record->type; })
            return record->type;
        else
            return record.type;
    }
    void ComboStep();
};

}  // namespace InGame::Game
