#pragma once
// What remains of the older settings bridge that the game code calls: the score multiplier of the
// speed sliders and the no-arrows and no-lines switches, read from the key/value store.
namespace InGame::Settings::Old {

class SettingsManager {
public:
    // "CubesSpeed" / 10 × "MusicSpeed" / 10 × (0.4 with "NoArrows") × (0.8 with "NoLines").
    static float GetScoreMultiplier();
};

}  // namespace InGame::Settings::Old
