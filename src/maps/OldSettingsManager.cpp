/*
 * Turns two speed sliders and two switches into a score factor: sliders at 10 and 15 with
 * "NoArrows" give 0.6.
 */
#include "maps/OldSettingsManager.h"

#include "maps/SSytem.h"

namespace InGame::Settings::Old {

float SettingsManager::GetScoreMultiplier() {
    float multiplier = SSytem::GetFloat("CubesSpeed") / 10.0f * (SSytem::GetFloat("MusicSpeed") / 10.0f);
    if (SSytem::GetBool("NoArrows")) multiplier *= 0.4f;
    if (SSytem::GetBool("NoLines")) multiplier *= 0.8f;
    return multiplier;
}

}  // namespace InGame::Settings::Old
