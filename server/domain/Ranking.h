#pragma once
// How the server grades a sent play and what it earns. Every rule is a pure function of what the
// play record says (and of the shop table's modifier factors), so the same play always gets the
// same answer, on any machine.
#include <cstdint>

#include "net/records/ReplayRecords.h"

namespace gameserver {

// The play's grade from its counts, by the table of the running grade the game shows, compared in
// whole numbers (no rounding decides a border): SS when something was cut and nothing missed;
// S at 96 % or more with fewer than 3 misses; A at 93 %; B at 70 %; C at 50 %; otherwise D. A play
// without beats is D.
Ranking::Grade GradeOf(int64_t sliced, int64_t missed);

// Ranking points of a play on an approved map: 10 per difficulty star (at least one star), times
// the accuracy (cut ÷ (cut + missed), in double precision) to the fourth power, times the
// modifiers' ranking factor. 0 for a play without beats.
double RankingPointsOf(int64_t sliced, int64_t missed, int32_t stars, double modsFactor);

// Coins for a play, the game's own coin rule: the whole number nearest to score × 0.0625 ×
// highest combo multiplier × 0.5 × score multiplier (halves to the even neighbour), in single
// precision as the game counts it. The play record does not carry the highest combo multiplier,
// so the server counts it as 1 (the score itself grew with the combo); the score multiplier is
// the product of the modifiers' score factors. Never below 0.
int32_t CoinsOf(double score, double scoreFactor);

}  // namespace gameserver
