#pragma once
// The tutorial's instruction videos. The game carries no video decoder: each clip is a short
// demonstration drawn with interface pieces on the video screen (beats coming down the lanes, the
// fingers, the saber trails, the cut halves), posed from the clip's time like the frames of a film.
// The player plays one clip at a time in real time, whatever the game's time scale.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace InGame::Game::Tutorial {

class InstructionClip {
public:
    std::string name;
    double length = 0;  // seconds
    // The clip's pieces, under the player's screen; shown only while the clip is the player's.
    engine::Ref<engine::GameObject> root;
    // Puts every piece where it stands `t` seconds into the clip (0 to length).
    std::function<void(float t)> pose;
};
using ClipPtr = std::shared_ptr<InstructionClip>;

class InstructionVideoPlayer : public engine::Component {
public:
    ClipPtr clip;

    // Shows the clip and plays it from its start, or goes on with it when it is already playing.
    // Without a clip nothing plays.
    void Play();
    // Stops at the present picture; the next Play starts from the beginning.
    void Stop();
    bool isPlaying() const { return playing_; }
    // Seconds into the clip.
    double time() const { return time_; }

    void Update() override;

private:
    void ShowOnly(const ClipPtr& shown);
    void Pose();
    ClipPtr shown_;
    double time_ = 0;
    bool playing_ = false;
};

// The five clips on a screen of this size (canvas units), each with its own pieces under `screen`.
ClipPtr MakeArrowsClip(engine::Transform* screen, engine::Vector2 size);
ClipPtr MakePointsClip(engine::Transform* screen, engine::Vector2 size);
ClipPtr MakeColorsClip(engine::Transform* screen, engine::Vector2 size);
ClipPtr MakeLinesClip(engine::Transform* screen, engine::Vector2 size);
ClipPtr MakeBombsClip(engine::Transform* screen, engine::Vector2 size);

}  // namespace InGame::Game::Tutorial
