#pragma once
// Map archives (".krz") for tests, written by the game's own project writer, with real audio
// from the fixtures. Header-only: for the test binaries that link the maps folder.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "maps/Project.h"

namespace testing_support {

inline std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A playable archive: a short tone as its audio, two difficulties, and a cover when given.
inline std::string MakeArchive(const std::string& author, const std::string& name, const std::string& nick,
                               std::vector<uint8_t> cover = {}) {
    Project p;
    p.author = author;
    p.name = name;
    p.creatorNick = nick;
    p.audioExtension = Project::AudioExtension::Ogg;
    p.audioFile = FileBytes(FixturePath("audio/tone440.ogg"));
    if (!cover.empty()) {
        p.hasImage = true;
        p.imageExtension = Project::ImageExtension::Png;
        p.image = std::move(cover);
    }
    for (int id = 0; id < 2; ++id) {
        Difficulty d;
        d.name = id == 0 ? "Easy" : "Hard";
        d.stars = 2 + id * 3;
        d.id = id;
        d.beatCubeList.emplace_back(0.5f + id, 1, BeatCubeClass::Type::Point);
        p.difficulties.push_back(d);
    }
    return WriteProjectXml(p);
}

}  // namespace testing_support
