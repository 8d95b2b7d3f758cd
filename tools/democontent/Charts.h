#pragma once
// Turns a track's beat and onset times into the three difficulties of a demo map. Pure and
// deterministic: the same times always give the same beats.
#include <string>
#include <vector>

#include "maps/BeatCubeClass.h"

namespace democontent {

struct TrackTimes {
    std::vector<float> beats;   // seconds, rising
    std::vector<float> onsets;  // seconds, rising
    float length = 0;           // seconds of audio
};

// Easy (id 0), Normal (id 1) and Hard (id 2).
std::vector<Difficulty> MakeDifficulties(const TrackTimes& times, unsigned seed);

// Times from the text aubio prints: one number of seconds per line; anything else is skipped.
std::vector<float> ParseTimes(const std::string& text);

// Beats of a steady tempo from `start` to `end`.
std::vector<float> SteadyBeats(float bpm, float start, float end);

}  // namespace democontent
