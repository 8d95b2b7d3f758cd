#pragma once
// The end of a map: the finish handler notices that the music has played to its end, handles that
// once (the local coin award, the finish screen, the moderation archive, the finish event) and
// reports the play: the play statistic and the played-map ping for every finished map, and for a
// signed-in player on a published map outside practice the best replay, the graded replay, the
// lobby's finish report and the map's leaderboard. Every frame before that it keeps the progress
// bar up to date.
#include <array>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "gameplay/FinishBoard.h"
#include "net/records/ReplayRecords.h"

class GameManager;
namespace InGame::Game {
class AudioManager;
namespace Spawn {
class BeatManager;
}
namespace HP {
class HPManager;
}
}  // namespace InGame::Game
namespace InGame::Animations {
class FireworkSSytem;
}

class FinishHandler : public engine::Component {
public:
    using ReplayData = KorvaneServer::Dtos::Mapping::ReplayData;

    static inline engine::Ref<FinishHandler> instance;

    engine::Ref<InGame::Game::Spawn::BeatManager> bm;
    engine::Ref<InGame::Game::HP::HPManager> hp;
    InGame::Game::FinishLeaderboard leaderboard;
    engine::Ref<InGame::Animations::FireworkSSytem> fireworkSSytem;

    // The finish screen.
    engine::Ref<engine::GameObject> finishOverlay;
    engine::Ref<engine::ui::RawImage> coverImage;
    engine::Ref<engine::ui::Text> authorText, nameText, creatorText, scoreText, missedText, accuracyText, RPText,
        coinsText, uploadingText, recordText;
    engine::Ref<engine::GameObject> heartIcon, goToEditorBtn, RPTextsContainer;
    engine::Ref<engine::ui::UiAnimator> rankAnimator;  // state "Show"
    engine::Ref<engine::ui::Text> rankText;
    std::array<engine::Color, 6> gradeColors{};  // SS to D
    engine::Ref<engine::ui::Text> cubesSpeedText, musicSpeedText;
    engine::Ref<engine::ui::Toggle> noArrowsToggle, noLinesToggle;
    // Holds the star template, named "Item", as its first child.
    engine::Ref<engine::Transform> difficultyContent;
    engine::Ref<engine::ui::Text> difficultyText;
    engine::Ref<engine::Transform> leaderboardContent;
    engine::Ref<engine::ui::Text> leaderboardLoadingText;
    // The finish screen's rating buttons, which take the pause window's place once the map is over.
    engine::Ref<engine::GameObject> likeBtn, dislikeBtn;
    // Shown while the board asks a guest to log in; it takes the player to the menu's sign-in window.
    engine::Ref<engine::GameObject> logInBtn;

    // The music time of the last check.
    float audioTime = 0;
    // Raised after a finish has been handled (the lobby game listens).
    engine::Event<> OnFinishEvent;

    GameManager* gm() const;
    InGame::Game::AudioManager* audioManager() const;

    void Awake() override;
    void OnDestroy() override;

    // Every frame while the game is not paused, from the coordinator.
    void CheckLevelFinish();
    bool FinishConditions() const;
    void OnLevelFinished(ReplayData replay);
    // Started by the finish and not awaited; it goes on on the main thread after each answer.
    engine::Task<void> FinishServerActions(ReplayData replay);
    void HandleFinishUI(const ReplayData& replay);
    // The accuracy comes from the counts, exactly (see AccuracyText).
    void ShowScoring(float score, int missed, int sliced);
    void UpdateDifficulty();
    void ShowGrade(Ranking::Grade grade);
    void ShowRP(float RP);
    void ShowRPLoading();
    void HideRP();
    void FinishLobby(const ReplayData& replay);

    // --- the rules of the screen's numbers
    // The progress in percent, to one decimal: halves go to the even tenth; 100 at and past the end.
    static float Progress(float musicTime, float clipLength);
    // The progress with "%" and one decimal at most: "0%", "6.2%", "100%".
    static std::string ProgressText(float progress);
    // The coins of a signed-in player's finish: the whole number nearest to score × 0.0625 ×
    // highest combo multiplier × 0.5 × score multiplier (halves to the even neighbour).
    static int CoinsAward(float score, float maxCombo, float scoreMultiplier);
    // Accuracy × 100 rounded down to one decimal with "%", or "-" for a play without beats.
    static std::string AccuracyText(int sliced, int missed);
    // A speed factor as "1.0x", "1.5x", always with a decimal point.
    static std::string SpeedText(float speed);
    static const char* GradeName(Ranking::Grade grade);

    // The archive a moderation play downloaded: "/data/moderation/" + author + "-" + name + ".krz"
    // under the persistent data folder, or "" when the track name cannot be one file name there.
    static std::string ModerationArchivePath(const std::string& author, const std::string& name);

private:
    void SetStatus(const std::string& key);
    void StartFireworks();
    void DeleteModerationArchive();
    std::string TrackName() const;
};
