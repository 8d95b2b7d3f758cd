/*
 * Turns a play's cut and missed counts into a grade, ranking points and coins, keeping no state
 * between calls. The grade is found from the best downwards, so the first border met wins.
 */
#include "server/domain/Ranking.h"

#include <algorithm>
#include <cmath>

namespace gameserver {

Ranking::Grade GradeOf(int64_t sliced, int64_t missed) {
    int64_t all = sliced + missed;
    if (all <= 0) return Ranking::Grade::D;
    if (sliced > 0 && missed == 0) return Ranking::Grade::SS;
    // With 97 cut and 3 missed, 9700 >= 9600 holds but the miss limit fails, so the play falls
    // through to A.
    if (100 * sliced >= 96 * all && missed < 3) return Ranking::Grade::S;
    if (100 * sliced >= 93 * all) return Ranking::Grade::A;
    if (10 * sliced >= 7 * all) return Ranking::Grade::B;
    if (2 * sliced >= all) return Ranking::Grade::C;
    return Ranking::Grade::D;
}

double RankingPointsOf(int64_t sliced, int64_t missed, int32_t stars, double modsFactor) {
    int64_t all = sliced + missed;
    if (all <= 0) return 0.0;
    double accuracy = double(sliced) / double(all);
    double squared = accuracy * accuracy;
    return 10.0 * std::max(1, stars) * (squared * squared) * modsFactor;
}

int32_t CoinsOf(double score, double scoreFactor) {
    constexpr float kMaxCombo = 1;
    float coins = static_cast<float>(score) * 0.0625f * kMaxCombo * 0.5f * static_cast<float>(scoreFactor);
    // Written as a negation so that NaN also ends as 0 instead of reaching the integer conversion.
    if (!(coins > 0)) return 0;
    // The scores the server takes stay far below where this would overflow.
    return int32_t(std::nearbyint(coins));
}

}  // namespace gameserver
