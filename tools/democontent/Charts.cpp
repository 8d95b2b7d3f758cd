/*
 * Turns beat and onset times into playable charts, one per row of a difficulty table. Times are
 * parsed from text or generated at a steady tempo, then thinned to a minimum gap and walked once
 * in rising order. Each surviving time becomes a cube, a bomb or a hold line, or is dropped while
 * its hand holds a line. Choices come from a generator seeded per difficulty, so one difficulty's
 * draws never disturb another's.
 */
#include "Charts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

namespace democontent {

namespace {

using Type = BeatCubeClass::Type;
using Dir = BeatCubeClass::SubType;

struct Level {
    const char* name;
    int stars;
    float speed;
    float minGap;      // seconds between two beats of the chart
    float arrowShare;  // of the cubes, how many are arrows
    int lineEvery;     // a hold line every n-th phrase (0: none)
    int bombEvery;     // a bomb every n-th beat (0: none)
    bool useOnsets;    // fill between beats with onsets
};

// The index doubles as the difficulty id, so the order of rows matters.
constexpr Level kLevels[] = {
    {"Easy", 2, 1.0f, 0.9f, 0.25f, 0, 0, false},
    {"Normal", 4, 1.0f, 0.45f, 0.5f, 6, 24, false},
    {"Hard", 6, 1.15f, 0.28f, 0.7f, 4, 14, true},
};

// A swing that a wrist makes: down, then up, with the outer lanes pulled outwards.
Dir Swing(int lane, bool down, int variation) {
    // Variation 0 only affects the outer lanes; in lanes 1 and 2 it falls through to the vertical
    // swing, as variation 2 does everywhere.
    if (variation == 0) {
        if (lane == 0) return Dir::Left;
        if (lane == 3) return Dir::Right;
    }
    if (variation == 1) {
        if (lane <= 1) return down ? Dir::DownLeft : Dir::UpLeft;
        return down ? Dir::DownRight : Dir::UpRight;
    }
    return down ? Dir::Down : Dir::Up;
}

// Greedy: each time is measured against the last one kept, so the input must be rising. With a gap
// of 0.28, times 2.0, 2.3, 2.5 keep 2.0 and 2.3; 2.5 is too close to 2.3. The small tolerance
// keeps beats exactly one gap apart despite float rounding.
std::vector<float> Thin(const std::vector<float>& times, float minGap, float from) {
    std::vector<float> out;
    for (float t : times) {
        if (t < from) continue;
        if (out.empty() || t - out.back() >= minGap - 1e-4f) out.push_back(t);
    }
    return out;
}

}  // namespace

std::vector<float> ParseTimes(const std::string& text) {
    std::vector<float> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        char* end = nullptr;
        float v = std::strtof(line.c_str(), &end);
        // strtof stops at the first character it can't use, so text after a leading number is
        // ignored. It also accepts "nan" and "inf", hence the finite check.
        if (end == line.c_str() || !std::isfinite(v) || v < 0) continue;
        out.push_back(v);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Needs a positive bpm, since the loop ends only once t passes end. A beat exactly on end is
// included: 120 bpm from 0 to 60 gives 121 beats.
std::vector<float> SteadyBeats(float bpm, float start, float end) {
    std::vector<float> out;
    float step = 60.0f / bpm;
    for (int i = 0;; ++i) {
        // Multiplying instead of adding up steps keeps rounding errors from accumulating.
        float t = start + step * i;
        if (t > end) break;
        out.push_back(t);
    }
    return out;
}

std::vector<Difficulty> MakeDifficulties(const TrackTimes& times, unsigned seed) {
    std::vector<Difficulty> out;
    // Nothing in the first two seconds: the player needs a moment to find the sabers.
    const float first = 2.0f;
    const float last = times.length > 3 ? times.length - 1.5f : times.length;
    for (int id = 0; id < 3; ++id) {
        const Level& level = kLevels[id];
        // Adding, removing or reordering a draw below changes the rest of that difficulty's chart.
        std::mt19937 random(seed * 31u + static_cast<unsigned>(id));
        std::vector<float> source = times.beats;
        if (level.useOnsets) {
            source.insert(source.end(), times.onsets.begin(), times.onsets.end());
            std::sort(source.begin(), source.end());
        }
        std::vector<float> picked = Thin(source, level.minGap, first);
        while (!picked.empty() && picked.back() > last) picked.pop_back();

        Difficulty d;
        d.name = level.name;
        d.stars = level.stars;
        d.id = id;
        d.speed = level.speed;
        bool downLeft = true, downRight = true;
        float lineUntil = -1;
        int lineHand = 0;
        for (std::size_t i = 0; i < picked.size(); ++i) {
            float t = picked[i];
            // Alternate hands so each one has time to swing back.
            int hand = (i % 2 == 0) ? -1 : 1;
            // The index still advances over skipped beats, so the free hand keeps its usual
            // every-other-beat rhythm.
            if (t < lineUntil) {
                if (hand == lineHand) continue;  // that hand is holding a line
            }
            int lane = hand < 0 ? static_cast<int>(random() % 2) : 2 + static_cast<int>(random() % 2);
            int row = random() % 4 == 0 ? 1 : 0;

            if (level.bombEvery && i > 4 && i % level.bombEvery == 0 && t >= lineUntil) {
                BeatCubeClass bomb(t, 0, Type::Bomb);
                // A bomb sits on the other side from the beat it replaces, away from the saber.
                bomb.road = hand < 0 ? 2 + static_cast<int>(random() % 2) : static_cast<int>(random() % 2);
                bomb.level = row;
                d.beatCubeList.push_back(bomb);
                continue;
            }
            bool phraseStart = i % 8 == 0;
            // With lineEvery 6, lines fall due at i = 8, 56, 104. A line that would run to the end
            // of the chart or beyond becomes an ordinary cube instead.
            if (level.lineEvery && phraseStart && (i / 8) % level.lineEvery == 1 && t >= lineUntil) {
                float length = std::min(1.5f, std::max(0.6f, level.minGap * 4));
                if (t + length < last) {
                    BeatCubeClass line(t, lane, Type::Line);
                    line.level = 0;
                    line.saberType = hand;
                    line.lineLenght = length;
                    line.lineEndRoad = hand < 0 ? static_cast<int>(random() % 2) : 2 + static_cast<int>(random() % 2);
                    line.lineEndLevel = 0;
                    d.beatCubeList.push_back(line);
                    // The extra gap gives the holding hand time to recover: on Normal, a line at
                    // 10 s lasts 1.5 s and blocks that hand until 11.95 s.
                    lineUntil = t + length + level.minGap;
                    lineHand = hand;
                    continue;
                }
            }
            BeatCubeClass cube(t, lane, Type::Point);
            cube.level = row;
            cube.saberType = hand;
            std::uniform_real_distribution<float> share(0, 1);
            if (share(random) < level.arrowShare) {
                // A reference, so the flip below persists for this hand. Only arrows flip it;
                // plain cubes leave the down-up alternation untouched.
                bool& down = hand < 0 ? downLeft : downRight;
                cube.type = Type::Dir;
                cube.subType = Swing(lane, down, static_cast<int>(random() % 3));
                down = !down;
            }
            d.beatCubeList.push_back(cube);
        }
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace democontent
