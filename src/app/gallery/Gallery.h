#pragma once
// The screen gallery: every screen of the game rendered with realistic data to PNG files, in a
// phone's portrait and landscape sizes, so that a person can look at all of them at once.
//
// A screen is one registration in any file of this folder:
//
//     const gallery::Registration loading{"loading", [](gallery::Stage& stage) { ... }};
//
// The setup builds the screen (or loads its scene) and runs the frames it needs; the gallery then
// draws one frame and writes "<name>-<width>x<height>.png". Every shot starts from fresh engine
// and game state with an empty data folder.
#include <functional>
#include <string>
#include <vector>

namespace gallery {

class Stage {
public:
    Stage(int width, int height, std::string dataPath)
        : width_(width), height_(height), dataPath_(std::move(dataPath)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    bool portrait() const { return width_ < height_; }
    // The shot's own persistent data folder (already the application's).
    const std::string& dataPath() const { return dataPath_; }

    // Runs frames of `seconds` each without drawing them; music and beats move exactly as in play.
    void Frames(int count, double seconds = 1.0 / 60.0);
    void Seconds(double seconds) { Frames(static_cast<int>(seconds * 60 + 0.5)); }

private:
    int width_, height_;
    std::string dataPath_;
};

using Setup = std::function<void(Stage&)>;

struct Screen {
    std::string name;
    Setup setup;
};

struct Registration {
    Registration(std::string name, Setup setup);
};

const std::vector<Screen>& Screens();

}  // namespace gallery
