// The coordinator's skills (time travel and explosion, fired by a miss), the skip button and the
// rating buttons.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "engine/core/Time.h"
#include "engine/ui/Theme.h"
#include "gameplay/BeatManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/PlayHooks.h"
#include "maps/AdvancedSaveManager.h"

using namespace engine;
using InGame::Game::Beats::IBeat;

namespace {

// Registers, during static initialisation, a callback for the Game stage that sets both play hooks
// to null. A hook set before the callback runs has to be set again afterwards.
const StaticServices::Registration hooksRegistration("play hooks", StaticServices::Stage::Game, [] {
    InGame::Game::PlayHooks::reportLegacyPlayTime = nullptr;
    InGame::Game::PlayHooks::sendStatistic = nullptr;
});

// These are positions in prefs.skills, and skillSprites follows the same order, so reordering
// either list changes which effect or icon a saved selection gets.
constexpr int kTimeTravel = 0, kExplosion = 1;
// The fill in ITimeTravel empties by 0.5 per second, which is 1 divided by this value; the two
// have to be changed together.
constexpr float kTimeTravelSeconds = 2;

// Null comes back for a missing parent as well as a missing child, so callers test only the
// result.
GameObject* ChildOf(GameObject* parent, int index) {
    Transform* child = parent ? parent->transform()->GetChild(index) : nullptr;
    return child ? child->gameObject() : nullptr;
}

// Every beat in flight gets the speed multiplier (cubes and bombs honour it, lines do not).
void SetSpeed(InGame::Game::Spawn::BeatManager* bm, float multiplier) {
    if (!bm) return;
    // Walks a copy, so a change to ActiveBeats during the loop cannot invalidate it. A multiplier
    // of 0 holds the beats, -1 runs them backwards and 1 is normal flight.
    for (IBeat* beat : std::vector<IBeat*>(bm->ActiveBeats))
        if (!beat->IsGone()) beat->SetSpeedMultiplier(multiplier);
}

}  // namespace

// The pointer leads into the prefs themselves: lowering count through it changes what the next
// Save stores. It must not be kept across a change to the skills list.
Skill* GameManager::SelectedSkill() const {
    Prefs& prefs = AdvancedSaveManager::prefs();
    int index = prefs.skillSelected;
    if (index < 0 || index >= static_cast<int>(prefs.skills.size())) return nullptr;
    return &prefs.skills[static_cast<std::size_t>(index)];
}

void GameManager::StartForUI() {
    if (!skillImg) return;
    Skill* skill = SelectedSkill();
    if (!skill) {
        // An index of -1 is the normal "nothing equipped" and stays quiet; any other index outside
        // the list is logged before the skill display is hidden.
        if (AdvancedSaveManager::prefs().skillSelected != -1)
            Log::Warning("game", "The equipped skill " + std::to_string(AdvancedSaveManager::prefs().skillSelected) +
                                     " is not one of the skills; no skill is used");
        skillImg->SetActive(false);
        return;
    }
    skillImg->SetActive(true);
    std::size_t index = static_cast<std::size_t>(AdvancedSaveManager::prefs().skillSelected);
    // With no glyph for this index the picture keeps the text it already has.
    if (GameObject* picture = ChildOf(skillImg.get(), 0))
        if (auto* glyph = picture->GetComponent<ui::Text>(); glyph && index < skillSprites.size())
            glyph->SetText(ui::theme::IconText(skillSprites[index]));
    if (GameObject* fill = ChildOf(skillImg.get(), 1)) fill->SetActive(false);
    RefreshSkillCount();
}

void GameManager::RefreshSkillCount() {
    Skill* skill = SelectedSkill();
    if (GameObject* count = ChildOf(skillImg.get(), 2))
        if (auto* text = count->GetComponentInChildren<ui::Text>(true); text && skill)
            text->SetText("x" + std::to_string(skill->count));
}

// Called for each missed beat that is not a bomb, so the skill fires by itself while charges last.
// An index with no effect here costs no charge.
void GameManager::UseSkill() {
    Skill* skill = SelectedSkill();
    if (!skill || skill->count <= 0) return;
    int index = AdvancedSaveManager::prefs().skillSelected;
    if (index == kTimeTravel)
        TimeTravel();
    else if (index == kExplosion)
        Explode();
    // Both effects lower the count before they return, even though the time travel itself runs on,
    // so the new number shows at once: "x3" becomes "x2".
    RefreshSkillCount();
}

// Needs at least one charge; UseSkill checks that, while this method only checks that a skill is
// equipped.
void GameManager::TimeTravel() {
    Skill* skill = SelectedSkill();
    if (!skill) return;
    // The charge is spent and stored before the effect runs.
    --skill->count;
    AdvancedSaveManager::Save();
    StartCoroutine(ITimeTravel());
}

// Runs in four phases: everything halts for half a second, music and beats wind back up to two
// seconds, another half second of halt, then normal play. The timeTraveling_ flag is up
// throughout, so that a Resume in between leaves the music stopped.
Routine GameManager::ITimeTravel() {
    timeTraveling_ = true;
    auto* bm = beatManager.get();
    bool ownAudio = loadType() == LoadType::AudioFile;
    if (timeTravelPanel) timeTravelPanel->SetActive(true);
    ui::Image* fill = nullptr;
    if (GameObject* fillObject = ChildOf(skillImg.get(), 1)) {
        fillObject->SetActive(true);
        fill = fillObject->GetComponent<ui::Image>();
        if (fill) fill->SetFillAmount(1);
    }
    float t = asource ? asource->time() : 0.0f;
    // Never winds back past the start: at 1.2 s into the music the target is 0, only 1.2 s are
    // rewound and the fill stops at 0.4.
    float target = std::max(t - kTimeTravelSeconds, 0.0f);
    // The audio manager, when there is one, takes over stopping the music; the restart below has
    // to use the same branch.
    if (audioManager) {
        audioManager->PauseSource();
    } else {
        if (asource) asource->Pause();
        if (ownAudio && spectrumAsource) spectrumAsource->Pause();
    }
    SetSpeed(bm, 0);
    co_await WaitForSeconds{0.5f};

    SetSpeed(bm, -1);
    while (t > target) {
        co_await WaitForNextFrame{};
        // The last step is cut to what is left: with t at 8.01 and a target of 8, a frame of 0.016
        // s moves only 0.01. A frame with a delta of 0 moves nothing and the loop keeps waiting.
        float step = std::min(Time::deltaTime(), t - target);
        // The clock's rewind takes the music, the beat clock and the analysis copy of an own audio
        // file back by the same time, so the beats in flight and the live beats stay on the music.
        if (bm)
            bm->Rewind(step);
        else if (asource)
            asource->setTime(std::max(asource->time() - step, 0.0f));
        t -= step;
        if (fill) fill->SetFillAmount(fill->fillAmount() - 0.5f * step);
    }

    // Holds the beats again, as they would otherwise go on flying backwards while the music stands
    // still.
    SetSpeed(bm, 0);
    if (GameObject* fillObject = ChildOf(skillImg.get(), 1)) fillObject->SetActive(false);
    co_await WaitForSeconds{0.5f};

    if (audioManager) {
        audioManager->PlaySource();
    } else {
        if (asource) asource->Play();
        if (ownAudio && spectrumAsource) spectrumAsource->Play();
    }
    SetSpeed(bm, 1);
    if (timeTravelPanel) timeTravelPanel->SetActive(false);
    // Lowered only after the music plays again; from here on Resume handles the music itself.
    timeTraveling_ = false;
}

// Clears the beats in flight. The list is copied because destroying a beat may take it out of
// ActiveBeats, and beats already gone are passed over so that they are not destroyed twice.
void GameManager::Explode() {
    Skill* skill = SelectedSkill();
    if (!skill) return;
    // As with time travel, the charge is stored before the beats go.
    --skill->count;
    AdvancedSaveManager::Save();
    if (beatManager)
        for (IBeat* beat : std::vector<IBeat*>(beatManager->ActiveBeats))
            if (!beat->IsGone()) beat->Destroy();
}

// CanSkip is not asked here; Update keeps the button from taking touches while skipping is not
// possible.
void GameManager::OnSkipBtnClick() {
    if (audioManager) audioManager->OnKeyPress();
    if (beatManager) beatManager->Skip();
}

// State 0 means unrated and leaves the colours as they are, 1 is liked and any other value counts
// as disliked. The chosen button is bright and the other dark: for -1 dislike gets red 145 and
// like gets green 34.
void GameManager::ColorRateButtons(int state) {
    if (state == 0) return;
    auto paint = [](GameObject* button, Color32 color) {
        if (!button) return;
        // The button's own picture and the one inside it.
        int painted = 0;
        for (auto* image : button->GetComponentsInChildren<ui::Image>(true)) {
            image->color = color;
            if (++painted == 2) break;
        }
    };
    bool liked = state == 1;
    paint(likeBtn.get(), liked ? Color32(0, 145, 0, 255) : Color32(0, 34, 0, 255));
    paint(dislikeBtn.get(), liked ? Color32(34, 0, 0, 255) : Color32(145, 0, 0, 255));
}

void GameManager::OnRateTrackBtnClicked(GameObject* button) {
    Prefs& prefs = AdvancedSaveManager::prefs();
    int state = prefs.GetRateState(trackname);
    // Any button not named "LikeBtn", and a null one too, counts as a dislike, so renaming the
    // like button would turn likes around.
    bool like = button && button->name == "LikeBtn";
    // A track is rated once: with a state other than 0 a further click neither changes the rating
    // nor sends a statistic.
    if (state == 0) {
        int rated = like ? 1 : -1;
        prefs.SetRateState(trackname, rated);
        // The statistic joins author and name with a bare "-", while the key in the prefs uses " -
        // "; the two are not interchangeable.
        std::string statisticName = mapData ? mapData->Author + "-" + mapData->Name : trackname;
        std::string nick = project && project->creatorNick ? *project->creatorNick : std::string();
        InGame::Game::PlayHooks::SendStatistic(statisticName, nick, difficultyInfo.id, like ? "Like" : "Dislike");
        ColorRateButtons(rated);
    }
    AdvancedSaveManager::Save();
}

// Shows a rating stored earlier for this track, so trackname must be set before this is called.
void GameManager::RateBtnUpdate() { ColorRateButtons(AdvancedSaveManager::prefs().GetRateState(trackname)); }
