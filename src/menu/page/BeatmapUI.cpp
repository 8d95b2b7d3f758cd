/*
 * Drives the map page from opening a group to starting a map. Open and OpenModeration gather maps
 * and pass them to FillMaps; turning on a map row's toggle fills the difficulty list, and turning
 * on a difficulty row's toggle works out which controls to show. The choice lives in
 * currentMapInfo and currentDifficultyInfo, which the button handlers read. RefreshControls runs
 * every frame and lets the state of the map's download task override the plain control rule. In
 * both lists child 0 is the template, so the searches for a chosen row start at 1.
 */
#include "menu/page/BeatmapUI.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "kit/HelperUI.h"
#include "kit/SmallControls.h"
#include "maps/DatabaseManager.h"
#include "maps/MapNames.h"
#include "maps/Project.h"
#include "maps/ProjectManager.h"
#include "menu/MenuHooks.h"
#include "menu/MenuScript_v2.h"
#include "menu/lists/GroupPresenter.h"
#include "menu/lists/TrackListUI.h"
#include "menu/mods/ModsUI.h"
#include "menu/page/PracticeModeUI.h"
#include "menu/queue/MapsDownloadQueuer.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/records/AccountRecords.h"
#include "platform/files/Files.h"
#include "scenes/SceneController.h"
#include "scenes/SceneControllerUI.h"
#include "scenes/TestManager.h"

using namespace engine;
using DatabaseManagement::DatabaseError;
using DatabaseManagement::DatabaseManager;
using InGame::Menu::Maps::MapDownloadTask;
using InGame::Menu::Maps::MapsDownloadQueuerBackground;
using InGame::Models::FullMapData;
using ProjectManagement::DifficultyInfo;
using ProjectManagement::GroupType;
using ProjectManagement::ProjectManager;

namespace {

constexpr const char* kTutorialTrack = "Korvane-Tutorial";

bool Downloaded(const FullMapData& map) {
    return ProjectManager::IsMapDownloaded(map.Author, map.Name, map.MapperNick);
}

std::vector<InGame::Menu::Mods::ModSO> ChosenMods(const Ref<InGame::Menu::Mods::ModsUI>& mods) {
    return mods ? mods->selectedMods : std::vector<InGame::Menu::Mods::ModSO>{};
}

}  // namespace

// ---- rows

void BeatmapUIItem::Awake() {
    if (!toggle) return;
    toggle->onValueChanged.AddListener([self = Ref<BeatmapUIItem>(this)](bool on) {
        if (!self || !self->page) return;
        // A new choice turns the old row off first; one look at the choice is enough.
        auto* group = self->toggle ? self->toggle->group() : nullptr;
        // Going from row A to row B raises "A off" while B is already on, and that event is
        // dropped. When the last row is turned off none is on, so the event goes through and the
        // page clears its choice.
        if (!on && group && group->AnyTogglesOn()) return;
        if (self->isDifficultyRow)
            self->page->OnDifficultyItemClicked();
        else
            self->page->OnBeatmapItemClicked();
    });
}

// The info is taken by value because the coroutine goes on after its caller has returned. The
// texts and the downloaded mark are set before the wait, the passed mark and the automatic choice
// after it.
Task<void> BeatmapUIItem::Setup(FullMapData info, bool isOnlyOneElement) {
    Ref<BeatmapUIItem> self(this);
    mapInfo = std::make_shared<FullMapData>(std::move(info));
    const FullMapData& map = *mapInfo;
    if (nickText) nickText->SetText(map.MapperNick);
    if (map.MapType == GroupType::Author) {
        if (likesText) likesText->SetText(std::to_string(map.Likes()));
        if (dislikesText) dislikesText->SetText(std::to_string(map.Dislikes()));
        if (downloadsText) downloadsText->SetText(std::to_string(map.downloads));
        if (playCountText) playCountText->SetText(std::to_string(map.PlayCount()));
    }
    Refresh();
    if (approvedImage) approvedImage->SetActive(map.IsApproved);
    // Hidden until the answer is in, so a reused row cannot show an earlier map's mark. Without an
    // account nothing is asked and it stays hidden.
    if (passedImage) passedImage->SetActive(false);

    bool passed = false;
    if (GameNet::Payload::Account) {
        // Copied into the coroutine's own locals, so the call does not depend on the row's mapInfo
        // while it waits.
        std::string nick = GameNet::Payload::Account->Nick, author = map.Author, name = map.Name;
        passed = co_await GameNet::NetCore::ServerActions::Account::IsPassed(nick, author, name);
    }
    // The row may have gone while the hub answered.
    if (!self) co_return;
    if (self->passedImage) self->passedImage->SetActive(passed);
    // Turning the toggle on reaches the page through the listener set in Awake, just as a tap
    // does, and so fills the difficulty list.
    if (isOnlyOneElement && self->toggle) self->toggle->SetIsOn(true);
}

void BeatmapUIItem::Setup(const DifficultyInfo& info, int i) {
    // Stored before the toggle is turned on below: OnDifficultyItemClicked passes over rows that
    // hold no difficulty.
    difficulty = info;
    if (difficultyName) difficultyName->SetText(info.name);
    RefreshStars(info.stars);
    if (playCountText) playCountText->SetText(std::to_string(info.playCount));
    if (likesText) likesText->SetText(std::to_string(info.likes));
    if (dislikesText) dislikesText->SetText(std::to_string(info.dislikes));
    if (i == 0 && toggle) toggle->SetIsOn(true);
}

void BeatmapUIItem::RefreshStars(int stars) {
    if (!starsContent) return;
    // With stars = 4, the stars k = 0 to 3 are lit and 4 to 9 are dim. A value of 10 or more
    // lights all of them.
    InGame::Helpers::HelperUI::FillContent(starsContent.get(), kStarCount, [stars](GameObject* star, int k) {
        if (auto* graphic = star->GetComponent<ui::Graphic>()) graphic->color = k < stars ? kStarLit : kStarDim;
    });
    // The stars follow the name at a gap of 20: a name 130 wide puts them at x = 150. The name
    // must therefore be set before this is called.
    float x = difficultyName ? difficultyName->preferredWidth() + 20 : 0;
    if (auto* rect = ui::RectOf(starsContent->gameObject())) rect->SetAnchoredPosition({x, 0});
}

void BeatmapUIItem::Refresh() {
    // "Item" is the name a row has before FillMaps renames it to "Map", so the template is passed
    // over. Difficulty rows have no mapInfo and are passed over as well.
    if (gameObject()->name == "Item" || !mapInfo) return;
    if (downloadIndicator) downloadIndicator->SetActive(Downloaded(*mapInfo));
}

// ---- the page

void BeatmapUI::Start() {
    if (mapsDownloadQueuer)
        mapsDownloadQueuer->onDownloaded = [self = Ref<BeatmapUI>(this)] {
            if (!self) return;
            // The queue may have let the finished task go already: the marks are read afresh.
            self->RefreshMapMarks();
            // Runs the choice again, so isDownloaded and hasUpdate are worked out anew now that
            // the files have changed.
            self->OnDifficultyItemClicked();
            self->RefreshControls();
        };
}

// The queue's progress is polled: each frame reads the task's present state, and no progress event
// is needed.
void BeatmapUI::Update() { RefreshControls(); }

bool BeatmapUI::isOpen() const { return overlay && overlay->activeSelf(); }

void BeatmapUI::Reset() {
    using InGame::Helpers::HelperUI;
    if (beatmapsContent && beatmapsContent->childCount() > 0) HelperUI::ClearContent(beatmapsContent.get());
    if (difficultiesContent && difficultiesContent->childCount() > 0) HelperUI::ClearContent(difficultiesContent.get());
    if (footer) footer->SetActive(false);
    if (errorPan) errorPan->SetActive(false);
    if (alertPan) alertPan->SetActive(false);
    if (downloadPan) downloadPan->SetActive(false);
    if (progressPan) progressPan->SetActive(false);
}

void BeatmapUI::Open(GroupPresenter* listItem) {
    if (!listItem || !listItem->groupInfo) return;
    std::shared_ptr<Texture> cover = listItem->coverImage ? listItem->coverImage->texture : nullptr;
    Open(listItem->groupInfo, std::move(cover), listItem->isLocalItem);
}

// Clears the page, then fills it in one of three ways: own music from the group itself, a row of
// the downloaded list from GetDownloadedMaps in the same call, and other groups from the server
// through callbacks that may come later.
void BeatmapUI::Open(const std::shared_ptr<InGame::Models::MapsData>& group, std::shared_ptr<Texture> cover,
                     bool isLocalItem) {
    if (!group) return;
    if (overlay) overlay->SetActive(true);
    Reset();
    if (authorText) authorText->SetText(group->Author);
    if (nameText) nameText->SetText(group->Name);
    if (coverImage) coverImage->texture = cover ? cover : ProjectManager::defaultTrackTexture;
    testRequest.reset();
    isGroupDeleted = false;
    // Each open takes a new number and its callbacks remember it. If group A opens as 1 and group
    // B as 2, A's late answer compares 1 with 2 and is dropped, so it cannot fill B's page.
    const int generation = ++openGeneration_;

    if (group->MapType == GroupType::Own) {
        auto own = std::dynamic_pointer_cast<InGame::Models::OwnMapsData>(group);
        if (!own) {
            Log::Error("menu", "The own music group " + group->Trackname() + " carries no file");
            return;
        }
        FillMaps({InGame::Models::OwnMapData(*own)});
        return;
    }
    if (!isLocalItem) {
        if (loadingCircle) loadingCircle->Play();
        if (beatmapsContent && beatmapsContent->childCount() > 0)
            InGame::Helpers::HelperUI::ClearContent(beatmapsContent.get());
        Ref<BeatmapUI> self(this);
        DatabaseManager::GetMapsByTrackAsync(
            *group,
            [self, generation](DatabaseManager::FullMaps maps) {
                // The open check is needed besides the number, because closing the page does not
                // raise openGeneration_.
                if (self && self->openGeneration_ == generation && self->isOpen()) self->FillMaps(maps);
            },
            [self, generation](std::string message) {
                if (self && self->openGeneration_ == generation && self->isOpen()) self->ShowError(message);
            });
        return;
    }
    DatabaseManager::FullMaps maps;
    try {
        maps = DatabaseManager::GetDownloadedMaps(*group);
    } catch (const DatabaseError& e) {
        // A map on the phone stays playable when the server cannot tell about it.
        Log::Warning("menu", "The maps of " + group->Trackname() + " are shown from the phone: " + e.what());
        maps = DatabaseManager::LoadMapDataFromStorage(*group);
    }
    FillMaps(maps);
}

// Fills the map list by copying the template, so a list without children is left alone. The
// loading circle is stopped in either case, which ends the wait that Open started.
void BeatmapUI::FillMaps(const std::vector<FullMapData>& maps) {
    if (beatmapsContent && beatmapsContent->childCount() > 0) {
        const bool one = maps.size() == 1;
        Ref<BeatmapUI> self(this);
        InGame::Helpers::HelperUI::FillContent<BeatmapUIItem, FullMapData>(
            beatmapsContent.get(), maps, [self, one](BeatmapUIItem* row, const FullMapData& map) {
                // The page, the kind and the name are set before Setup. Setup calls Refresh, which
                // skips rows named "Item", and may turn on the toggle, whose listener needs the
                // page and the kind.
                row->page = self.get();
                row->isDifficultyRow = false;
                row->gameObject()->name = "Map";
                row->Setup(map, one);
            });
    }
    if (loadingCircle) loadingCircle->Stop();
}

// Shows a project sent for moderation as a group of one map, built from the project's own data
// without asking the database for it. Being the only map, it chooses itself once its row is set
// up.
void BeatmapUI::OpenModeration(const Testing::TestRequest& request, const Project& proj) {
    if (overlay) overlay->SetActive(true);
    Reset();
    if (alertPan) alertPan->SetActive(true);
    if (alertText) alertText->SetText(Localization::Get("Moderation"));
    InGame::Models::BasicMapData names;
    CutIntoMap(request.trackname, names);
    if (authorText) authorText->SetText(names.Author);
    if (nameText) nameText->SetText(names.Name);

    std::shared_ptr<Texture> cover;
    std::string path = request.filepath;
    // The cover is looked for beside the project under the same name: "song.kru" with the image
    // extension ".png" becomes "song.png". If the path does not end in .kru or no such file
    // exists, the default texture is used.
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".kru") == 0) {
        path = path.substr(0, path.size() - 4) + std::string(Project::ToString(proj.imageExtension));
        if (platform::files::Exists(path)) cover = ProjectManager::LoadTexture(path);
    }
    if (coverImage) coverImage->texture = cover ? cover : ProjectManager::defaultTrackTexture;
    isGroupDeleted = false;
    testRequest = request;
    // Makes answers still on their way for an earlier Open out of date, so they cannot replace the
    // moderated map.
    ++openGeneration_;

    FullMapData map;
    map.Author = names.Author;
    map.Name = names.Name;
    map.MapperNick = proj.creatorNick.value_or("");
    for (const Difficulty& d : proj.difficulties) {
        DifficultyInfo info;
        info.name = d.name.value_or("");
        info.stars = d.stars;
        info.id = d.id;
        map.Difficulties.push_back(info);
    }
    FillMaps({map});
}

// The result is never empty, so a map without difficulties still gets one row that can be chosen;
// otherwise its controls would never appear.
std::vector<DifficultyInfo> BeatmapUI::DifficultiesOf(const FullMapData& map) {
    if (!map.Difficulties.empty()) return map.Difficulties;
    DifficultyInfo made;
    made.name = "";
    made.stars = 4;
    made.id = -1;
    made.downloads = map.downloads;
    made.playCount = map.PlayCount();
    made.likes = map.Likes();
    made.dislikes = map.Dislikes();
    return {made};
}

void BeatmapUI::OnBeatmapItemClicked() {
    // The controls belong to a difficulty, so they are hidden until one of the newly filled rows
    // is chosen.
    if (downloadPan) downloadPan->SetActive(false);
    if (footer) footer->SetActive(false);
    BeatmapUIItem* chosen = nullptr;
    if (beatmapsContent)
        for (int i = 1; i < beatmapsContent->childCount() && !chosen; ++i) {
            auto* row = beatmapsContent->GetChild(i)->gameObject()->GetComponent<BeatmapUIItem>();
            if (row && row->toggle && row->toggle->isOn()) chosen = row;
        }
    if (chosen) {
        OnBeatmapItemClicked(chosen);
        return;
    }
    // No map is chosen any more: the difficulties and the stored choice go together, and the
    // button handlers that need a map then do nothing.
    if (difficultiesContent && difficultiesContent->childCount() > 0)
        InGame::Helpers::HelperUI::ClearContent(difficultiesContent.get());
    currentMapInfo = nullptr;
    currentDifficultyInfo.reset();
}

void BeatmapUI::OnBeatmapItemClicked(BeatmapUIItem* item) {
    if (!item || !item->mapInfo) return;
    currentMapInfo = item->mapInfo;
    // Dropped before the rows are filled, so no old difficulty stays paired with the new map.
    // Filling turns on the first row, which sets the new one.
    currentDifficultyInfo.reset();
    if (!difficultiesContent || difficultiesContent->childCount() == 0) return;
    std::vector<DifficultyInfo> difficulties = DifficultiesOf(*currentMapInfo);
    Ref<BeatmapUI> self(this);
    // The list of difficulties is a local captured by reference, so the rows must be filled within
    // this call and the lambda must not be kept.
    InGame::Helpers::HelperUI::FillContent(difficultiesContent.get(), static_cast<int>(difficulties.size()),
                                           [self, &difficulties](GameObject* row, int i) {
                                               auto* item = row->GetComponent<BeatmapUIItem>();
                                               if (!item) return;
                                               // Set before Setup, since Setup turns on the first
                                               // row and its listener then calls
                                               // OnDifficultyItemClicked on this page.
                                               item->page = self.get();
                                               item->isDifficultyRow = true;
                                               row->name = "Difficulty" + std::to_string(i);
                                               item->Setup(difficulties[static_cast<std::size_t>(i)], i);
                                           });
}

// Finds the difficulty row that is on, stores its data and works out isDownloaded and hasUpdate,
// which ApplyControlRule and later RefreshControls use. If no row is on, the controls are hidden.
void BeatmapUI::OnDifficultyItemClicked() {
    const BeatmapUIItem* chosen = nullptr;
    if (difficultiesContent)
        for (int i = 1; i < difficultiesContent->childCount() && !chosen; ++i) {
            auto* row = difficultiesContent->GetChild(i)->gameObject()->GetComponent<BeatmapUIItem>();
            if (row && row->toggle && row->toggle->isOn() && row->difficulty) chosen = row;
        }
    if (!chosen || !currentMapInfo) {
        if (downloadPan) downloadPan->SetActive(false);
        if (footer) footer->SetActive(false);
        return;
    }
    currentDifficultyInfo = chosen->difficulty;
    const FullMapData& map = *currentMapInfo;
    const bool own = map.MapType == GroupType::Own;
    // Own music is the player's own file, so it counts as downloaded without a look in the maps
    // folder.
    isDownloaded = own || Downloaded(map);
    hasUpdate = false;
    // Only a map on the phone can be out of date; the server is asked only for one.
    if (!own && !testRequest && isDownloaded) {
        try {
            // If the question fails, hasUpdate stays false: the map is treated as up to date and
            // can still be started.
            hasUpdate = DatabaseManager::HasUpdateForMap(map.Trackname(), map.MapperNick);
        } catch (const DatabaseError& e) {
            Log::Warning("menu", "Could not ask whether " + map.Trackname() + " has an update: " + e.what());
        }
    }
    if (testRequest) {
        isDownloaded = true;
        // The request follows the chosen difficulty, so StartRecord passes on a request that
        // matches the row. Moderated maps skip the control rule, as there is nothing to download.
        testRequest->difficultyId = currentDifficultyInfo->id;
        if (downloadPan) downloadPan->SetActive(false);
        if (footer) footer->SetActive(true);
        if (practiceBtn) practiceBtn->SetInteractable(HasPracticeAudio());
        return;
    }
    ApplyControlRule();
}

// A map not downloaded gives offerDownload = true: download panel shown, footer hidden. Downloaded
// with an update gives panel, update button and footer, but no download button, so the old version
// can still be played. Downloaded and up to date gives the footer without the panel. Not
// downloaded and deleted gives neither panel nor footer.
BeatmapUI::Controls BeatmapUI::ControlRule(bool downloaded, bool update, bool deleted) {
    const bool offerDownload = !downloaded && !deleted;
    return Controls{update || offerDownload, !update || offerDownload, downloaded && update, downloaded};
}

void BeatmapUI::ApplyControlRule() {
    Controls c = ControlRule(isDownloaded, hasUpdate, isGroupDeleted);
    if (downloadPan) downloadPan->SetActive(c.downloadPan);
    if (downloadBtn) downloadBtn->SetActive(c.downloadBtn);
    if (updateBtn) updateBtn->SetActive(c.updateBtn);
    if (footer) footer->SetActive(c.footer);
    if (practiceBtn) practiceBtn->SetInteractable(HasPracticeAudio());
}

bool BeatmapUI::HasPracticeAudio() const {
    return currentMapInfo && !InGame::Menu::PracticeModeUI::AudioPath(*currentMapInfo).empty();
}

InGame::Menu::Maps::TaskPtr BeatmapUI::ChosenTask() const {
    if (!currentMapInfo) return nullptr;
    const std::string track = currentMapInfo->Trackname();
    // Both track and mapper must match, because a group can hold maps of one track by several
    // mappers.
    for (const auto& task : MapsDownloadQueuerBackground::queue())
        if (task->trackname == track && task->Mapper == currentMapInfo->MapperNick) return task;
    return nullptr;
}

void BeatmapUI::RefreshMapMarks() {
    if (!beatmapsContent) return;
    // This loop starts at 0, template included, because Refresh passes over the template by its
    // name.
    for (int i = 0; i < beatmapsContent->childCount(); ++i)
        if (auto* row = beatmapsContent->GetChild(i)->gameObject()->GetComponent<BeatmapUIItem>()) row->Refresh();
}

// The first case that fits wins: a waiting or running task, a completed one, a task in any other
// state, moderation, and last the plain rule. The order matters, since a queued map would
// otherwise show its download button again.
void BeatmapUI::RefreshControls() {
    if (!currentMapInfo || !currentDifficultyInfo) return;
    using State = MapDownloadTask::State;
    auto task = ChosenTask();
    if (task && (task->state == State::Waiting || task->state == State::Downloading)) {
        if (downloadPan) downloadPan->SetActive(false);
        if (progressPan) progressPan->SetActive(true);
        // The bar takes a share of one: 45 percent becomes 0.45.
        if (progressBar) progressBar->SetValue(task->ProgressPercentage / 100.0f);
        if (progressText) progressText->SetText(std::to_string(task->ProgressPercentage) + "%");
        if (progressLabel)
            progressLabel->SetText(
                Localization::Get(task->state == State::Waiting ? "MapPage.Waiting" : "MapPage.Downloading"));
        if (footer) footer->SetActive(false);
        return;
    }
    if (task && task->state == State::Completed) {
        // Kept in the field so that the plain rule still shows the footer once the finished task
        // has left the queue.
        isDownloaded = true;
        RefreshMapMarks();
        if (downloadPan) downloadPan->SetActive(false);
        if (progressPan) progressPan->SetActive(false);
        if (footer) footer->SetActive(true);
        if (practiceBtn) practiceBtn->SetInteractable(HasPracticeAudio());
        return;
    }
    // The task is neither waiting, downloading nor completed, so the map counts as not downloaded
    // and the download button is offered again for another try.
    if (task) {
        isDownloaded = false;
        RefreshMapMarks();
        if (downloadPan) downloadPan->SetActive(true);
        if (downloadBtn) downloadBtn->SetActive(true);
        if (updateBtn) updateBtn->SetActive(false);
        if (progressPan) progressPan->SetActive(false);
        if (footer) footer->SetActive(false);
        return;
    }
    if (testRequest) {
        if (downloadPan) downloadPan->SetActive(false);
        if (footer) footer->SetActive(true);
        return;
    }
    if (progressPan) progressPan->SetActive(false);
    ApplyControlRule();
}

std::optional<SceneloadParameters> BeatmapUI::StartRecord() const {
    if (!currentMapInfo || !currentDifficultyInfo) return std::nullopt;
    const DifficultyInfo& difficulty = *currentDifficultyInfo;
    // Checked before the map's type, since a moderated map must start with its request whatever
    // its type says.
    if (testRequest) return SceneloadParameters::ModerationPreset(*testRequest, difficulty);
    switch (currentMapInfo->MapType) {
        case GroupType::Own: {
            auto own = std::dynamic_pointer_cast<InGame::Models::OwnMapData>(currentMapInfo);
            if (!own) return std::nullopt;
            return SceneloadParameters::OwnMusicPreset(own, ChosenMods(modsUI));
        }
        case GroupType::Tutorial:
            return SceneloadParameters::TutorialPreset(currentMapInfo, difficulty);
        case GroupType::Author:
        default:
            // The tutorial is also recognised by its track name, so it gets the tutorial preset
            // even when its type is not Tutorial. That preset takes no mods.
            if (currentMapInfo->Trackname() == kTutorialTrack)
                return SceneloadParameters::TutorialPreset(currentMapInfo, difficulty);
            return SceneloadParameters::AuthorMusicPreset(currentMapInfo, difficulty, ChosenMods(modsUI));
    }
}

void BeatmapUI::StartBtnCicked() {
    if (!currentMapInfo || !currentDifficultyInfo) return;
    if (menu::MenuHooks::isPickingLobbyMap && menu::MenuHooks::isPickingLobbyMap()) {
        // The choice is handed over before the page closes, because OnCloseBtnClicked clears both
        // the map and the difficulty. Picking for a lobby loads no scene and sends no launch
        // statistics.
        if (lobbyMapPicked) lobbyMapPicked(currentMapInfo, *currentDifficultyInfo);
        OnCloseBtnClicked();
        return;
    }
    std::optional<SceneloadParameters> record = StartRecord();
    if (!record) {
        Log::Error("menu", "There is no way to start " + currentMapInfo->Trackname());
        return;
    }
    // Sent only once there is a record to start with, so a start that fails above is not counted
    // as a launch.
    DatabaseManager::SendStatistics(currentMapInfo->Trackname(), currentMapInfo->MapperNick, currentDifficultyInfo->id,
                                    DatabaseManagement::StatisticsKeyType::Launch);
    if (auto* controller = InGame::SceneManagement::SceneController::instance.get())
        controller->LoadScene(std::move(*record));
    else
        Log::Error("menu", "No scene controller to start " + currentMapInfo->Trackname());
}

void BeatmapUI::OnPracticeBtnClick() {
    if (!currentMapInfo || !currentDifficultyInfo || !practiceModeUI) return;
    practiceModeUI->ShowWindow(currentMapInfo, *currentDifficultyInfo);
}

void BeatmapUI::OnDownloadBtnClicked() {
    if (!currentMapInfo) return;
    // Set back to zero so the bar does not begin with the value of an earlier download.
    if (progressBar) progressBar->SetValue(0);
    if (mapsDownloadQueuer)
        mapsDownloadQueuer->AddTask(currentMapInfo->Trackname(), currentMapInfo->MapperNick);
    else
        MapsDownloadQueuerBackground::AddTask(currentMapInfo->Trackname(), currentMapInfo->MapperNick);
}

// Prefers to remove the task through its row in the queue's list. If no row shows it, the task is
// taken from the background queue directly and the list is refreshed to match.
void BeatmapUI::OnCancelBtnClicked() {
    auto task = ChosenTask();
    if (!task) return;
    if (mapsDownloadQueuer)
        for (const auto& row : mapsDownloadQueuer->items)
            if (row && row->task == task) {
                mapsDownloadQueuer->RemoveTask(row.get());
                // Leaves at once: the loop runs over the queue's items, and removing a row may
                // change that list.
                return;
            }
    MapsDownloadQueuerBackground::RemoveTask(task);
    if (mapsDownloadQueuer) mapsDownloadQueuer->RefreshItems();
}

// An update is a delete followed by a fresh download under the same track and mapper. The marks
// are refreshed in between, so the row loses its downloaded mark while the new version is fetched.
void BeatmapUI::OnUpdateBtnClicked() {
    if (!currentMapInfo) return;
    ProjectManager::DeleteProject(currentMapInfo->Author, currentMapInfo->Name, currentMapInfo->MapperNick);
    RefreshMapMarks();
    OnDownloadBtnClicked();
}

void BeatmapUI::OnDeleteBtnClicked() {
    // For a moderated map, delete discards the request and closes the page; no project in the maps
    // folder is touched.
    if (testRequest) {
        Testing::TestManager::DeleteRequest(true);
        testRequest.reset();
        if (overlay) overlay->SetActive(false);
        return;
    }
    if (!currentMapInfo) return;
    ProjectManager::DeleteProject(currentMapInfo->Author, currentMapInfo->Name, currentMapInfo->MapperNick);
    RefreshMapMarks();
    // Goes through the map choice again, which refills the difficulties and turns on the first
    // one. That works out isDownloaded anew, so the page turns from start to download.
    OnBeatmapItemClicked();
    if (menu)
        if (TrackListUI* list = menu->trackListUI()) list->ReloadDownloadedList();
}

void BeatmapUI::OnCloseBtnClicked() {
    // The request is deleted through TestManager while testRequest still tells that this is a
    // moderation; the reset below removes that sign.
    if (testRequest) Testing::TestManager::DeleteRequest(true);
    testRequest.reset();
    if (overlay) overlay->SetActive(false);
    // With no map or difficulty stored, RefreshControls returns at once while the page is closed.
    currentMapInfo = nullptr;
    currentDifficultyInfo.reset();
}

void BeatmapUI::ShowError(const std::string& message) {
    if (errorPan) errorPan->SetActive(true);
    // Compared as exact text, so this must stay the same as the message the error callback
    // receives. Only this message sets isGroupDeleted, which stops ControlRule from offering a
    // download; others are shown as they come.
    if (message == "Group has been deleted") {
        if (errorText) errorText->SetText(Localization::Get("GroupDeleted"));
        isGroupDeleted = true;
    } else if (errorText) {
        errorText->SetText(message);
    }
    if (loadingCircle) loadingCircle->Stop();
}
