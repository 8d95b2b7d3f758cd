/*
 * Builds records of single plays, from given values or from JSON, and works out what share of the
 * beats was hit.
 */
#include "social/Replay.h"

#include <utility>

namespace Ranking {

Replay::Replay(std::string author_, std::string name_, std::string nick_, int32_t difficulty_, float score_,
               int32_t sliced_, int32_t missed_, float cubesSpeed_, float musicSpeed_)
    : author(std::move(author_)),
      name(std::move(name_)),
      nick(std::move(nick_)),
      difficulty(difficulty_),
      score(score_),
      sliced(sliced_),
      missed(missed_),
      cubesSpeed(std::clamp(cubesSpeed_, 0.5f, 1.5f)),
      musicSpeed(std::clamp(musicSpeed_, 0.5f, 1.5f)) {}

float Replay::Accuracy() const {
    // Widened to 64 bits before adding, so two large counts cannot overflow; 3 sliced and 1 missed
    // give 3 / 4 = 0.75.
    int64_t all = int64_t(sliced) + missed;
    return all == 0 ? 0.0f : static_cast<float>(sliced) / static_cast<float>(all);
}

Replay Replay::FromJson(const platform::json::Json& json) {
    Replay replay;
    platform::json::FromJson(json, "replay", replay);
    return replay;
}

}  // namespace Ranking
