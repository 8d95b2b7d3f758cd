#pragma once
// How the server grades a sent play and what it earns.
#include <cstdint>

#include "net/records/ReplayRecords.h"

namespace gameserver {

// The play's grade from its accuracy (cut ÷ (cut + missed)) and misses, by the same table as the
// running grade the game shows: SS for no miss at all, then S (96 % and fewer than 3 misses), A
// (93 %), B (70 %), C (50 %), D.
Ranking::Grade GradeOf(int64_t sliced, int64_t missed);

// Ranking points of a play on an approved map: 10 per difficulty star (at least one star),
// times the accuracy to the fourth power, times the modifiers' factor.
double RankingPointsOf(int64_t sliced, int64_t missed, int32_t stars, double modsFactor);

// Coins for a play: one per ten beats cut, weighed by accuracy, and a bonus for the grade (SS 25,
// S 15, A 10, B 5); never more than 1000.
int32_t CoinsOf(int64_t sliced, int64_t missed, Ranking::Grade grade);

}  // namespace gameserver
