#include "server/domain/Ranking.h"

#include <algorithm>
#include <cmath>

namespace gameserver {

namespace {

double Accuracy(int64_t sliced, int64_t missed) {
    int64_t all = sliced + missed;
    return all > 0 ? double(sliced) / double(all) : 0.0;
}

}  // namespace

Ranking::Grade GradeOf(int64_t sliced, int64_t missed) {
    double accuracy = Accuracy(sliced, missed);
    if (sliced > 0 && missed == 0) return Ranking::Grade::SS;
    if (accuracy >= 0.96 && missed < 3) return Ranking::Grade::S;
    if (accuracy >= 0.93) return Ranking::Grade::A;
    if (accuracy >= 0.7) return Ranking::Grade::B;
    if (accuracy >= 0.5) return Ranking::Grade::C;
    return Ranking::Grade::D;
}

double RankingPointsOf(int64_t sliced, int64_t missed, int32_t stars, double modsFactor) {
    double accuracy = Accuracy(sliced, missed);
    return 10.0 * std::max(1, stars) * std::pow(accuracy, 4) * modsFactor;
}

int32_t CoinsOf(int64_t sliced, int64_t missed, Ranking::Grade grade) {
    double cut = double(sliced) * Accuracy(sliced, missed) / 10.0;
    int32_t bonus = 0;
    switch (grade) {
        case Ranking::Grade::SS:
            bonus = 25;
            break;
        case Ranking::Grade::S:
            bonus = 15;
            break;
        case Ranking::Grade::A:
            bonus = 10;
            break;
        case Ranking::Grade::B:
            bonus = 5;
            break;
        default:
            break;
    }
    return int32_t(std::min(1000.0, std::floor(cut) + bonus));
}

}  // namespace gameserver
