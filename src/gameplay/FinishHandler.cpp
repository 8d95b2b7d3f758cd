/*
 * Checks the music on each call and, once it has ended, makes one pass: the report is started,
 * coins are added and saved, the screen is filled and listeners are told. The report is a
 * coroutine that outlives this pass and later writes into the same screen, so it tests that the
 * handler still exists before it goes on after an answer. The flag gameCompleted on the
 * GameManager keeps the pass from running twice. The static functions at the end turn numbers into
 * texts and keep no state.
 */
#include "gameplay/FinishHandler.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/BeatManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/LobbyGame.h"
#include "gameplay/PlayDisplay.h"
#include "gameplay/PlayHooks.h"
#include "gameplay/ScoringManager.h"
#include "gameplay/hp/HPManager.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/DatabaseManager.h"
#include "maps/ProjectManager.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/WebAPI.h"
#include "platform/files/SafePath.h"
#include "platform/text/Numbers.h"
#include "platform/text/Trim.h"

using namespace engine;
using LoadType = SceneloadParameters::LoadType;
using DatabaseManagement::DatabaseManager;
using DatabaseManagement::StatisticsKeyType;
using GameNet::Payload;
using Account = GameNet::NetCore::ServerActions::Account;

namespace {

constexpr int kStars = 10;
const Color kDimStar(0.18f, 0.18f, 0.18f, 1);

// A project's text field; a field the file left out reads as empty.
std::string Field(const std::optional<std::string>& value) { return value.value_or(""); }

// A part that was never set is passed over, so a screen built without it still works.
void Show(const Ref<GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}
template <class T>
void Show(const Ref<T>& component, bool shown) {
    if (component) component->gameObject()->SetActive(shown);
}

}  // namespace

// Looked up on the handler's own object, so both components must sit on the same one.
GameManager* FinishHandler::gm() const { return GetComponent<GameManager>(); }

InGame::Game::AudioManager* FinishHandler::audioManager() const { return GetComponent<InGame::Game::AudioManager>(); }

void FinishHandler::Awake() { instance = this; }

void FinishHandler::OnDestroy() {
    // Only the handler that is registered clears the slot; if a newer one has already put itself
    // there, the old one's destruction leaves it alone.
    if (instance.rawPointer() == this) instance = nullptr;
}

// --- the end of the map

void FinishHandler::CheckLevelFinish() {
    GameManager* g = gm();
    if (!g || !g->asource) return;
    audioTime = g->asource->time();
    if (FinishConditions()) {
        // The replay is copied, so the stages that follow work from the result as it stood at the
        // end. Without a scoring manager an empty replay is reported.
        OnLevelFinished(g->scoringManager ? g->scoringManager->Replay : ReplayData{});
        return;
    }
    AudioClipPtr clip = g->asource->clip();
    // Without a length there is no progress to show; Progress would call a zero length 100
    // percent.
    if (!clip || clip->length() <= 0) return;
    float p = Progress(audioTime, clip->length());
    if (g->trackTimeSlider) g->trackTimeSlider->SetValueWithoutNotify(p);
    if (g->trackTextSliderText) g->trackTextSliderText->SetText(ProgressText(p));
}

bool FinishHandler::FinishConditions() const {
    GameManager* g = gm();
    if (!g || !g->asource) return false;
    if (g->loadType() == LoadType::Tutorial) return false;
    // A dead lobby player plays on to the end and reports like everyone else.
    InGame::Game::HP::HPManager* health = hp ? hp.get() : g->hpManager.get();
    bool lobby = InGame::Game::LobbyGame::RunningLobbyId().has_value();
    // Outside a lobby a dead player's map does not finish, even when the music plays out. With no
    // health manager the player counts as alive.
    if (!lobby && health && !health->isAlive) return false;
    if (!g->IsGameStarted || g->IsGameStartingMap) return false;
    // Only a clip that played to its end: a source wound back to 0 or paused there is not finished.
    return g->asource->playedToEnd();
}

void FinishHandler::OnLevelFinished(ReplayData replay) {
    GameManager* g = gm();
    // FinishConditions does not look at gameCompleted, so a later check may arrive here again. The
    // flag is set before any of the work, so the award, the report and the event happen once.
    if (!g || g->gameCompleted) return;
    g->gameCompleted = true;
    Log::Info("game", "The map is finished: score " + platform::text::OneDecimalAtMost(replay.Score) + ", " +
                          std::to_string(replay.CubesSliced) + " cut, " + std::to_string(replay.Missed) + " missed");
    // The report takes its own copy of the replay because it goes on after this method has
    // returned.
    FinishServerActions(replay);
    if (Payload::Account) {
        float maxCombo = g->scoringManager ? g->scoringManager->maxCombo : 1.0f;
        float multiplier = g->scoringManager ? g->scoringManager->scoreMultiplier : 1.0f;
        // The local award is saved without waiting for the server; the coins the server grants are
        // added later by the report.
        Payload::Account->Coins += CoinsAward(replay.Score, maxCombo, multiplier);
        AdvancedSaveManager::Save();
    }
    HandleFinishUI(replay);
    // Comes after HandleFinishUI, which has by now given the manager the finish screen's rating
    // buttons in place of the old ones.
    g->RateBtnUpdate();
    if (g->loadType() == LoadType::Moderation) DeleteModerationArchive();
    OnFinishEvent.Invoke();
}

void FinishHandler::DeleteModerationArchive() {
    GameManager* g = gm();
    if (!g || !g->mapData) return;
    std::string path = ModerationArchivePath(g->mapData->Author, g->mapData->Name);
    if (path.empty()) {
        Log::Warning("game", "The moderation archive of \"" + g->mapData->Trackname() +
                                 "\" is not deleted: its name cannot be a file in /data/moderation/");
        return;
    }
    std::error_code ec;
    // For a file that is not there remove() returns false and sets no error, so an archive already
    // gone is passed over silently.
    if (std::filesystem::remove(path, ec))
        Log::Info("game", "Deleted the moderation archive " + path);
    else if (ec)
        Log::Warning("game", "The moderation archive " + path + " could not be deleted: " + ec.message());
}

std::string FinishHandler::ModerationArchivePath(const std::string& author, const std::string& name) {
    try {
        // JoinName refuses a name by throwing. Turning that into an empty path lets the caller log
        // it and go on, so an odd map name cannot stop the finish before its event is raised.
        return platform::files::JoinName(Application::persistentDataPath() + "/data/moderation",
                                         author + "-" + name + ".krz");
    } catch (const platform::files::UnsafeNameError&) {
        return "";
    }
}

// --- the finish screen

void FinishHandler::HandleFinishUI(const ReplayData& replay) {
    GameManager* g = gm();
    if (!g) return;
    Show(finishOverlay, true);
    if (g->trackText) g->trackText->gameObject()->SetActive(false);
    // The check that found the finish returned before its own progress step, so the bar is brought
    // to the end here.
    if (g->trackTimeSlider) g->trackTimeSlider->SetValueWithoutNotify(100);
    if (g->trackTextSliderText) g->trackTextSliderText->SetText(ProgressText(100));

    if (coverImage) {
        std::string path;
        if (g->project) {
            // Fields that cannot form a file name make GetCoverPath throw. The path then stays
            // empty and the default cover is used, as it is when the picture cannot be loaded, and
            // the rest of the screen is still filled.
            try {
                path = ProjectManagement::ProjectManager::GetCoverPath(
                    Field(g->project->author), Field(g->project->name), Field(g->project->creatorNick));
            } catch (const platform::files::UnsafeNameError& e) {
                Log::Warning("game", std::string("The map's cover is not looked for: ") + e.what());
            }
        }
        std::shared_ptr<Texture> cover = path.empty() ? nullptr : ProjectManagement::ProjectManager::LoadTexture(path);
        coverImage->texture = cover ? cover : g->defaultTrackTexture;
    }

    const InGame::Models::BasicMapData* map = g->mapData.get();
    if (authorText) authorText->SetText(map ? map->Author : "");
    if (nameText) nameText->SetText(map ? map->Name : "");
    if (creatorText) creatorText->SetText(Localization::Get("by") + " " + (map ? map->MapperNick : ""));

    ShowScoring(replay.Score, replay.Missed, replay.CubesSliced);
    // A replay without a difficulty reads as "1.0x".
    if (cubesSpeedText) cubesSpeedText->SetText(SpeedText(replay.Difficulty ? replay.Difficulty->CubesSpeed : 1.0f));
    if (musicSpeedText) musicSpeedText->SetText(SpeedText(g->Pitch));

    Show(heartIcon, map && map->IsApproved);
    UpdateDifficulty();
    Show(goToEditorBtn, g->loadType() == LoadType::Moderation);

    // The pause window is out of reach now: the rating buttons of the finish screen take its place.
    bool rating = g->loadType() != LoadType::AudioFile;
    Show(likeBtn, rating);
    Show(dislikeBtn, rating);
    // The pair is swapped together or not at all, so the manager never holds one button from each
    // window.
    if (likeBtn && dislikeBtn) {
        g->likeBtn = likeBtn;
        g->dislikeBtn = dislikeBtn;
    }
}

void FinishHandler::ShowScoring(float score, int missed, int sliced) {
    if (scoreText) {
        // The longest float fits: 39 digits, a point, one decimal, a sign and the terminator make
        // 43 bytes.
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(score));
        scoreText->SetText(buffer);
    }
    if (missedText) missedText->SetText(std::to_string(missed));
    if (accuracyText) accuracyText->SetText(AccuracyText(sliced, missed));
}

void FinishHandler::UpdateDifficulty() {
    GameManager* g = gm();
    if (difficultyText) difficultyText->SetText(g ? g->difficultyInfo.name : "");
    if (!difficultyContent || difficultyContent->childCount() == 0) return;
    // Walks backwards so that removing a child does not move those still to be visited. The
    // template is known by its name and stays; the rest are stars from an earlier call.
    for (int i = difficultyContent->childCount() - 1; i >= 0; --i) {
        GameObject* child = difficultyContent->GetChild(i)->gameObject();
        if (child->name != "Item") Destroy(child);
    }
    GameObject* star = difficultyContent->GetChild(0)->gameObject();
    int stars = g ? g->difficultyInfo.stars : 0;
    // The template is shown while it is copied, since a copy takes over its active state, and is
    // hidden again after the loop.
    star->SetActive(true);
    for (int i = 1; i <= kStars; ++i) {
        GameObject* copy = Instantiate(star, difficultyContent.get());
        // A star may be a text glyph or an image. Star i is lit while i <= stars, so 3 gives three
        // white and seven dim ones, and a number above ten lights them all.
        if (auto* graphic = copy->GetComponent<ui::Text>())
            graphic->color = i <= stars ? Color::white() : kDimStar;
        else if (auto* image = copy->GetComponent<ui::Image>())
            image->color = i <= stars ? Color::white() : kDimStar;
    }
    star->SetActive(false);
    if (auto* row = dynamic_cast<ui::RectTransform*>(difficultyContent.get())) {
        // The row starts 20 units behind the difficulty's name: a name 130 wide puts it at 150.
        // The name has to be set before this, because its width is measured here.
        float x = difficultyText ? difficultyText->preferredWidth() + 20 : 0;
        row->SetAnchoredPosition(Vector2(x, row->anchoredPosition().y));
    }
}

void FinishHandler::ShowGrade(Ranking::Grade grade) {
    if (rankAnimator) {
        // The object is built inactive, so it is switched on before the animation is played.
        rankAnimator->gameObject()->SetActive(true);
        rankAnimator->Play("Show");
    }
    if (!rankText) return;
    auto index = static_cast<std::size_t>(grade);
    rankText->SetText(GradeName(grade));
    // The grade's number picks the colour, so the table must follow the order of the enum. A
    // number past its end takes the first colour.
    rankText->color = gradeColors[index < gradeColors.size() ? index : 0];
}

void FinishHandler::ShowRP(float RP) {
    Show(RPTextsContainer, true);
    if (RPText) RPText->SetText(platform::text::FlooredTenth(RP));
}

void FinishHandler::ShowRPLoading() {
    Show(RPTextsContainer, true);
    // The place is shown with an empty number until ShowRP fills it in.
    if (RPText) RPText->SetText("");
}

void FinishHandler::HideRP() { Show(RPTextsContainer, false); }

void FinishHandler::FinishLobby(const ReplayData& replay) {
    auto lobbyId = InGame::Game::LobbyGame::RunningLobbyId();
    // Outside a running lobby, or without an account, this does nothing, so the report can call it
    // for any play.
    if (!Payload::Account || !lobbyId) return;
    InGame::Game::LobbyGame::SendFinished(*lobbyId, Payload::Account->Nick, replay);
}

// --- the report

void FinishHandler::SetStatus(const std::string& key) {
    Log::Info("game", "The finish leaderboard shows \"" + key + "\"");
    if (leaderboard) leaderboard.SetStatus(Localization::Get(key));
    // The untranslated key is compared, so the button does not depend on the language, and every
    // other status hides it again.
    if (logInBtn) logInBtn->SetActive(key == "NotLoggedIn");
}

void FinishHandler::StartFireworks() {
    if (fireworkSSytem) fireworkSSytem->StartEmitting();
}

std::string FinishHandler::TrackName() const {
    GameManager* g = gm();
    if (!g || !g->project) return "-";
    // Both parts are trimmed before they are joined, so " A " and "B" give "A-B". The statistic,
    // the map check and the best replay are all asked for under this name.
    return std::string(platform::text::TrimWhiteSpace(Field(g->project->author))) + "-" +
           std::string(platform::text::TrimWhiteSpace(Field(g->project->name)));
}

Task<void> FinishHandler::FinishServerActions(ReplayData replay) {
    // The scene may be left while an answer is awaited. The Ref then reads as empty, where a bare
    // this would dangle, so it is tested after the waits before members are used.
    Ref<FinishHandler> self(this);
    // Tells the catch block which part failed: before the server's grade the result counts as not
    // sent, after it only the leaderboard is reported as missing.
    bool graded = false;
    try {
        if (Application::internetReachability() == NetworkReachability::NotReachable) {
            // Nothing goes out; the board says why it stays empty.
            SetStatus("NoInternet");
            co_return;
        }
        GameManager* g = gm();
        if (!g) co_return;
        LoadType type = g->loadType();
        const std::string trackname = TrackName();
        const std::string creator = g->project ? Field(g->project->creatorNick) : "";
        const bool approved = g->mapData && g->mapData->IsApproved;
        // An own audio file is no map of the maps database: it has no statistic to count.
        if (type != LoadType::AudioFile)
            DatabaseManager::SendStatistics(trackname, creator, g->difficultyInfo.id, StatisticsKeyType::Play);
        Web::WebAPI::OnMapPlayed(approved);

        // From here the first check that fails ends the report and names its reason on the board.
        // The statistic and the ping have already gone out, so guests and practice plays are
        // counted too.
        if (!Payload::Account) {
            SetStatus("NotLoggedIn");
            co_return;
        }
        if (g->practiceMode()) {
            SetStatus("PracticeMode");
            co_return;
        }
        if (type != LoadType::Author) {
            SetStatus("NotAuthorMap");
            co_return;
        }
        if (!DatabaseManager::DoesMapExist(trackname, creator)) {
            SetStatus("MapHasBeenDeleted");
            co_return;
        }
        if (approved)
            ShowRPLoading();
        else
            HideRP();
        Show(uploadingText, true);

        // Copied, because the account may change while the answer is awaited; it is tested again
        // before the server's coins are added.
        const std::string nick = Payload::Account->Nick;
        // Asked for before the replay is sent, since afterwards the best could be this very play.
        std::shared_ptr<ReplayData> best = co_await Account::GetBestReplay(nick, trackname, creator);
        if (!self) co_return;
        // No earlier replay means no record, and neither does a tie: 500 against 500 shows
        // nothing, 501 does.
        if (best && best->Score < replay.Score) {
            StartFireworks();
            Show(recordText, true);
        }

        std::shared_ptr<Ranking::ReplaySendData> answer = co_await Account::SendReplay(replay);
        if (!self) co_return;
        // Thrown into the catch below, so that an empty answer ends like a failed call: the
        // sending text goes and the board shows "ResultNotSent".
        if (!answer) throw std::runtime_error("the server answered the play with nothing");
        graded = true;
        // This copy goes to the lobby and the manager keeps its own, so the server's grade is
        // written to both.
        replay.Grade = answer->Grade;
        if (GameManager* now = gm(); now && now->scoringManager) now->scoringManager->Replay.Grade = answer->Grade;
        Show(uploadingText, false);
        if (coinsText) coinsText->SetText("+" + std::to_string(answer->Coins));
        if (Payload::Account) Payload::Account->Coins += answer->Coins;
        if (approved) ShowRP(answer->RP);
        ShowGrade(answer->Grade);
        FinishLobby(replay);
        if (answer->Grade == Ranking::Grade::SS || answer->Grade == Ranking::Grade::S) StartFireworks();
        InGame::Game::PlayHooks::ReportLegacyPlayTime();

        // An unapproved map is graded and earns its coins as well; only RP and the leaderboard are
        // left out.
        if (!approved) {
            SetStatus("NotApprovedMap");
            co_return;
        }
        // Awaited inside the try, so that a failed load is caught with graded already set and does
        // not read as a lost result.
        if (leaderboard && replay.Map) co_await leaderboard.LoadLeaderboard(replay.Map->Trackname(), replay.Map->Nick);
    } catch (const std::exception& e) {
        Log::Error("game", std::string("The play's report stopped: ") + e.what());
        if (!self) co_return;
        // A sending text that never goes away would read as a report still under way.
        Show(uploadingText, false);
        SetStatus(graded ? "LeaderboardNotLoaded" : "ResultNotSent");
    }
}

// --- the rules of the numbers

float FinishHandler::Progress(float musicTime, float clipLength) {
    // Counts in tenths of a percent: 30 s of 480 s makes 62.5, which goes to the even 62 and gives
    // 6.2.
    float p = musicTime >= clipLength ? 1000.0f : musicTime / clipLength * 100.0f * 10.0f;
    // The default rounding mode takes halves to the even neighbour.
    return std::nearbyint(p) / 10.0f;
}

std::string FinishHandler::ProgressText(float progress) { return platform::text::OneDecimalAtMost(progress) + "%"; }

int FinishHandler::CoinsAward(float score, float maxCombo, float scoreMultiplier) {
    // A score of 1000 with combo 8 and multiplier 1 gives 62.5 × 8 × 0.5 = 250 coins; a score of
    // 16 with combo 1 gives 0.5, which rounds to 0.
    float coins = score * 0.0625f * maxCombo * 0.5f * scoreMultiplier;
    return static_cast<int>(std::nearbyint(coins));
}

std::string FinishHandler::AccuracyText(int sliced, int missed) {
    // Widened before the addition, so two large counts cannot overflow an int. With 2 sliced and 1
    // missed it is 2 of 3, shown as 66.6%.
    return platform::text::FlooredPercent(sliced, static_cast<int64_t>(sliced) + missed);
}

std::string FinishHandler::SpeedText(float speed) {
    // to_chars would write this one as a bare "1".
    if (speed == 1.0f) return "1.0x";
    char buffer[32];
    // Gives the shortest digits that read back as the same float, so 1.1f comes out as "1.1"
    // without a tail of further digits.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, speed);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::to_string(speed);
    // to_chars writes a point in any locale, but the to_string fallback follows the C locale,
    // which may use a comma.
    for (char& c : text)
        if (c == ',') c = '.';
    return text + "x";
}

const char* FinishHandler::GradeName(Ranking::Grade grade) {
    switch (grade) {
        case Ranking::Grade::SS:
            return "SS";
        case Ranking::Grade::S:
            return "S";
        case Ranking::Grade::A:
            return "A";
        case Ranking::Grade::B:
            return "B";
        case Ranking::Grade::C:
            return "C";
        case Ranking::Grade::D:
            return "D";
        default:
            return "Unknown";
    }
}
