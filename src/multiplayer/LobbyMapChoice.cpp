/*
 * Carries the host's map choice to the server, brings the lobby's map onto this machine, and sends
 * on the player's modifiers. A picked map goes through OnMapPicked to the ChangeMap task, which
 * puts the former map back if the call fails. DownloadMapIfNeeded keeps the awaited download in
 * task_; its callbacks and the per-frame Update both watch for its end, while ShowCover switches
 * the panel's cover between progress, failure and hidden. task_ has to be set before a callback
 * counts, and is emptied before the end is handled, so one download ends once. The lobby itself
 * lives in LobbyManager's static fields.
 */
#include "multiplayer/LobbyMapChoice.h"

#include <algorithm>
#include <exception>

#include "engine/core/Dispatcher.h"
#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ThemedControls.h"
#include "gameplay/ModsBar.h"
#include "kit/HelperUI.h"
#include "maps/ProjectManager.h"
#include "multiplayer/LobbyManager.h"
#include "net/Payload.h"

namespace InGame::Multiplayer::Lobby::UI {

namespace {

using InGame::Helpers::HelperUI;
using InGame::Menu::Maps::MapDownloadTask;
using InGame::Menu::Maps::MapsDownloadQueuerBackground;
using ReadyState = LobbyPlayer::ReadyState;
using TaskPtr = InGame::Menu::Maps::TaskPtr;

constexpr const char* kTag = "lobby";

// Returned by reference so that Awake, OnDestroy and the static-services callback all write the
// same pointer. It owns nothing.
LobbyMapChoice*& Registered() {
    static LobbyMapChoice* registered = nullptr;
    return registered;
}

// The static pointer can outlast the component it points to, so the static services get a callback
// that empties it.
const engine::StaticServices::Registration registration("lobby map choice", engine::StaticServices::Stage::Scene,
                                                        [] { Registered() = nullptr; });

// False as well when no own member is held, so callers need no null check of their own.
bool OwnIsHost() { return LobbyManager::lobbyPlayer && LobbyManager::lobbyPlayer->IsHost; }

void Show(const engine::Ref<engine::GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

// Completed, Error and Canceled count as not running, and so does a null task. A finished or
// failed download is therefore never joined or waited for again.
bool Running(const TaskPtr& task) {
    return task &&
           (task->state == MapDownloadTask::State::Waiting || task->state == MapDownloadTask::State::Downloading);
}

// A download of this map already waiting or running in the queue (the map page may have queued
// it), so that the lobby's download does not fetch it a second time.
TaskPtr QueuedTask(const std::string& trackname, const std::string& mapper) {
    // Both names have to match: the same track name by another mapper is a different map.
    for (const TaskPtr& task : MapsDownloadQueuerBackground::queue())
        if (Running(task) && task->trackname == trackname && task->Mapper == mapper) return task;
    return nullptr;
}

}  // namespace

LobbyMapChoice* LobbyMapChoice::instance() { return Registered(); }

void LobbyMapChoice::Awake() {
    // A second component made while one is registered stays alive but unregistered, so instance()
    // keeps its answer.
    if (!Registered()) Registered() = this;
}

void LobbyMapChoice::OnDestroy() {
    // The check keeps an unregistered component from emptying the entry of the one still in use.
    if (Registered() == this) Registered() = nullptr;
}

const SODB& LobbyMapChoice::Catalogue() const { return sodb ? *sodb : SODB::Instance(); }

// Gives a reference to the live list, not a copy: RemoveBlockedMods erases straight from it. A
// link that is set but answers null falls back to the lobby's own list too.
std::vector<LobbyMapChoice::ModSO>& LobbyMapChoice::Selection() {
    if (menu.modsSelection)
        if (std::vector<ModSO>* selection = menu.modsSelection()) return *selection;
    return LobbyManager::selectedMods;
}

// --- the host's map choice

void LobbyMapChoice::SelectMapButtonClick() {
    if (!LobbyManager::lobby || !OwnIsHost()) {
        engine::Log::Info(kTag, "Only the lobby's host chooses its map");
        return;
    }
    if (menu.showDownloadedList) menu.showDownloadedList(0);
    if (menu.showMainState) menu.showMainState();
    if (menu.openMapPages) menu.openMapPages();
    LobbyManager::isPickingMap = true;
    LobbyManager::StartMapPicking();
}

void LobbyMapChoice::OnMapPicked(std::shared_ptr<BasicMapData> map, DifficultyInfo diff) {
    // Cleared ahead of the checks below, so a pick that ends up dropped still ends the picking.
    LobbyManager::isPickingMap = false;
    Show(tracksOverlay, false);
    Show(mainUI, true);
    if (menu.openLobbyState) menu.openLobbyState();
    // The host may have lost the lobby or the host rights while browsing the maps.
    if (!LobbyManager::lobby || !OwnIsHost() || !map) {
        engine::Log::Info(kTag, LobbyManager::lobby ? "A map was picked by a player who is no longer the host: dropped"
                                                    : "A map was picked after the lobby was left: dropped");
        return;
    }
    // The task is started and not awaited; it handles a failed call itself, so nothing is left
    // here to react to.
    ChangeMap(this, std::move(map), std::move(diff));
}

// Static, with the component passed as a Ref: the page can be destroyed while the call is under
// way, and the coroutine then still finishes without touching it. The caller must have checked
// that a lobby is held and the map is not null, since both are dereferenced here.
engine::Task<void> LobbyMapChoice::ChangeMap(engine::Ref<LobbyMapChoice> self, std::shared_ptr<BasicMapData> map,
                                             DifficultyInfo diff) {
    // The former map and difficulty are saved before the call because LobbyManager::ChangeMap
    // overwrites them in the held lobby at once. Holding the shared pointer also keeps this lobby
    // alive if the player leaves during the wait.
    LobbyManager::LobbyPtr held = LobbyManager::lobby;
    std::shared_ptr<BasicMapData> before = held->SelectedMap;
    std::optional<DifficultyInfo> beforeDifficulty = held->SelectedDifficulty;
    try {
        co_await LobbyManager::ChangeMap(map, diff);
    } catch (const std::exception& e) {
        engine::Log::Warning(kTag, "The lobby's map could not be changed to \"" + map->Trackname() + "\" by " +
                                       map->MapperNick + ": " + e.what());
        // The others keep the old map: so does the host, whose start would otherwise load another.
        if (LobbyManager::lobby == held && held->SelectedMap == map) {
            // Reached only if the same lobby is still held and still shows this very map object.
            // If a newer map has come in meanwhile, putting the old one back would undo it.
            held->SelectedMap = before;
            held->SelectedDifficulty = beforeDifficulty;
            held->IsHostChangingMap = false;
            LobbyManager::CancelMapPicking();
        }
    }
    // Queued after a caught failure as well as after success, so the panel shows the restored map
    // too. The Ref is tested inside the callback, as the page may go before it runs.
    engine::Dispatcher::Enqueue([self] {
        if (self && self->menu.refreshMapInfo) self->menu.refreshMapInfo();
    });
}

void LobbyMapChoice::OnMapPickCancel() {
    LobbyManager::isPickingMap = false;
    LobbyManager::CancelMapPicking();
    // The flag is lowered locally before the refresh, so the panel is redrawn with the choice
    // already ended.
    if (LobbyManager::lobby) LobbyManager::lobby->IsHostChangingMap = false;
    if (menu.refreshMapInfo) menu.refreshMapInfo();
}

// --- the own download

void LobbyMapChoice::ShowCover(bool downloading, bool failed) {
    // Both flags false hides the cover. The visibility is read before it is changed, so the map
    // panel is refreshed just on the step from shown to hidden; hiding an already hidden cover
    // costs nothing.
    bool shown = downloading || failed;
    bool wasShown = progressLocker && progressLocker->activeSelf();
    Show(progressLocker, shown);
    Show(progressShown, downloading);
    Show(failedShown, failed);
    if (shown)
        Show(coveredWhileShown, false);
    else if (wasShown && menu.refreshMapInfo)
        menu.refreshMapInfo();
}

// Can be called repeatedly: a map already on disk just drops the cover, a matching download under
// way is left alone, and anything else starts or joins a download. The retry button comes through
// here as well.
void LobbyMapChoice::DownloadMapIfNeeded() {
    const LobbyManager::LobbyPtr& lobby = LobbyManager::lobby;
    if (!lobby || !lobby->SelectedMap) return;
    const BasicMapData& map = *lobby->SelectedMap;
    if (ProjectManagement::ProjectManager::IsMapDownloaded(map.Author, map.Name, map.MapperNick)) {
        // Forgetting the task makes callbacks of an earlier map's download fail their comparison
        // with task_, so they no longer move this page.
        task_ = nullptr;
        ShowCover(false, false);
        return;
    }
    std::string trackname = map.Trackname();
    // The same map asked for again (a join and a map event close together) goes on downloading.
    if (Running(task_) && task_->trackname == trackname && task_->Mapper == map.MapperNick) return;

    // The cover goes up at zero before a task is looked for, which also takes away the failure
    // view when this is a retry.
    ShowCover(true, false);
    if (progressCircle) progressCircle->SetValue(0);
    // Three sources in order: a download already in the queue, the menu's link, then the queue
    // itself. The last one also steps in when the menu's link is set but gives no task.
    TaskPtr task = QueuedTask(trackname, map.MapperNick);
    if (!task) task = menu.addTask ? menu.addTask(trackname, map.MapperNick) : nullptr;
    if (!task) task = MapsDownloadQueuerBackground::AddTask(trackname, map.MapperNick);
    if (!task) {
        engine::Log::Warning(kTag, "The lobby's map \"" + trackname + "\" could not be queued for download");
        OnDownloadFailed();
        return;
    }
    // Has to be set before the callbacks below are installed, as they act only when task_ is their
    // own task.
    task_ = task;
    // Callbacks of a download the lobby no longer waits for (its map changed) are ignored; those
    // of whoever queued the task first still run.
    engine::Ref<LobbyMapChoice> self(this);
    // The callback is stored inside the task, so a shared pointer captured there would make the
    // task keep itself alive. The weak one allows the comparison without that cycle.
    std::weak_ptr<MapDownloadTask> weak = task;
    // The earlier callback is moved into the new one and called first, so the window that queued
    // the download keeps its own progress.
    auto progressBefore = std::move(task->OnProgress);
    task->OnProgress = [self, weak, progressBefore](int percent) {
        if (progressBefore) progressBefore(percent);
        if (self && self->task_ && self->task_ == weak.lock()) self->OnMapDownloadProgress(percent);
    };
    auto downloadedBefore = std::move(task->OnDownloaded);
    task->OnDownloaded = [self, weak, downloadedBefore] {
        if (downloadedBefore) downloadedBefore();
        if (self && self->task_ && self->task_ == weak.lock()) self->OnMapDownloaded();
    };
    // Sets the own state to Downloading, which OnDownloadFailed later looks for when it decides
    // whether to reset it.
    LobbyManager::PingStartDownloading();
    // A download joined under way shows how far it has come.
    if (progressCircle) progressCircle->SetValue(static_cast<float>(task->ProgressPercentage) / 100.0f);
}

void LobbyMapChoice::OnMapDownloadProgress(int percent) {
    if (progressCircle) progressCircle->SetValue(static_cast<float>(percent) / 100.0f);
    // The circle follows each report, the lobby hears in steps of five: 35 is sent on, 37 moves
    // the circle to 0.37 and sends nothing.
    if (percent % 5 == 0) LobbyManager::PingDownloadProgress(percent);
}

void LobbyMapChoice::OnMapDownloaded() {
    // Emptied first, so the next Update does not find a completed task and announce the same
    // download twice.
    task_ = nullptr;
    ShowCover(false, false);
    LobbyManager::PingDownloadCompleted();
}

// The queue reports no failure to its tasks' callbacks; the task's state tells.
void LobbyMapChoice::Update() {
    // The page's refresh shows the panel's texts again.
    if (coveredWhileShown && coveredWhileShown->activeSelf() && progressLocker && progressLocker->activeSelf())
        coveredWhileShown->SetActive(false);
    // From here on the frame matters only while an own download is awaited.
    if (!task_) return;
    // A download over before its callbacks were set (the queue may run one at once) is seen here.
    if (task_->state == MapDownloadTask::State::Completed) {
        OnMapDownloaded();
        return;
    }
    if (task_->state == MapDownloadTask::State::Error || task_->state == MapDownloadTask::State::Canceled) {
        engine::Log::Warning(kTag, "The download of the lobby's map \"" + task_->trackname + "\" by " + task_->Mapper +
                                       (task_->state == MapDownloadTask::State::Error ? " failed" : " was cancelled"));
        // Dropped before the failure is handled, so it is reported once and not on each frame. A
        // retry then finds no running task and starts anew.
        task_ = nullptr;
        OnDownloadFailed();
    }
}

void LobbyMapChoice::OnDownloadFailed() {
    // Leaves the failure view up until a retry, a finished download or another map replaces it.
    ShowCover(false, true);
    // The others would see the player downloading for good.
    if (LobbyManager::lobbyPlayer && LobbyManager::lobbyPlayer->State == ReadyState::Downloading)
        LobbyManager::ChangeReadyState(ReadyState::NotReady);
}

// --- modifiers

void LobbyMapChoice::OnModChangeButtonClick() {
    // The flag stays set until the screen has closed, so a second press cannot start a second
    // coroutine that would send the modifiers twice.
    if (choosingMods_) return;
    StartCoroutine(IEChangeMods());
}

// Spans the whole visit to the modifiers screen: it clears out blocked modifiers, opens the
// screen, waits until it is closed, then redraws the pills and sends the result. Nothing is sent
// while the player is still choosing.
engine::Routine LobbyMapChoice::IEChangeMods() {
    choosingMods_ = true;
    RemoveBlockedMods();
    if (menu.showModsInLobby) menu.showModsInLobby();
    if (menu.openMods) {
        menu.openMods(true);
        // Checked again until the screen reports closed. Without this link there is nothing to
        // wait on and the current selection is sent straight away.
        if (menu.isModsOpen) co_await engine::WaitWhile{menu.isModsOpen};
    }
    choosingMods_ = false;
    // The overlay opened for the screen would otherwise stay over the lobby page.
    Show(tracksOverlay, false);
    RefreshMods();
    // ChangeMods takes its list by value, so passing the selection is sound even when it is
    // LobbyManager::selectedMods itself.
    LobbyManager::ChangeMods(Selection());
}

void LobbyMapChoice::RemoveBlockedMods() {
    std::erase_if(Selection(), [](const ModSO& mod) { return mod.blockInMultiplayer; });
}

void LobbyMapChoice::RefreshMods() {
    if (!modsContainer || !modItemTemplate) return;
    // Counts down so that removing a child cannot shift the ones still to be visited. The template
    // may sit in the same container and is spared, since new pills are copied from it.
    for (int i = modsContainer->childCount() - 1; i >= 0; --i) {
        engine::GameObject* child = modsContainer->GetChild(i)->gameObject();
        if (child != modItemTemplate.get()) engine::Destroy(child);
    }
    const std::vector<ModSO>& selection = Selection();
    // Walks the catalogue and not the selection: pills keep the catalogue's order, and a modifier
    // selected twice gets one pill.
    for (const ModSO& mod : Catalogue().mods) {
        auto bits = static_cast<int64_t>(mod.modEnum);
        bool chosen = std::any_of(selection.begin(), selection.end(), [bits](const ModSO& picked) {
            // All bits of the catalogue entry must be in one picked modifier. With an entry of 6,
            // a pick of 2 gives 2 and does not match; with an entry of 2, a pick of 6 gives 2 and
            // does.
            return (static_cast<int64_t>(picked.modEnum) & bits) == bits;
        });
        if (!chosen) continue;
        HelperUI::AddContent<InGame::Game::Mods::ModsBarItem>(
            modsContainer.get(), modItemTemplate.get(),
            [&mod](InGame::Game::Mods::ModsBarItem* pill) { pill->Refresh(mod); });
    }
}

void LobbyMapChoice::RefreshOwnMods() {
    RemoveBlockedMods();
    RefreshMods();
}

}  // namespace InGame::Multiplayer::Lobby::UI

namespace InGame::Multiplayer::Lobby::UI {

// Builds the cover hidden, with the progress view and the failure view as siblings that ShowCover
// toggles. coveredWhileShown is not set here and stays the caller's to fill.
void BuildMapDownloadCover(engine::Transform* mapPanel, LobbyMapChoice* choice) {
    using namespace engine;
    using namespace engine::ui;
    using namespace engine::ui::theme;
    GameObject* cover = CreateUiObject("progressLocker", mapPanel);
    RectOf(cover)->StretchToParent();
    auto* scrim = cover->AddComponent<Image>();
    scrim->color = Color(kSurface.r, kSurface.g, kSurface.b, 0.97f);
    Round(scrim, kRadius);
    // Keeps a layout group on the panel from placing the cover as one more item, which would undo
    // the stretch.
    cover->AddComponent<LayoutElement>()->ignoreLayout = true;

    // The panel is wide and short: the ring beside its caption, the failure above its retry.
    GameObject* downloading = CreateUiObject("Downloading", cover->transform());
    RectOf(downloading)->StretchToParent();
    constexpr float ring = 112;
    Image* track = controls::Surface("Ring", downloading->transform(), {ring, ring}, Color(1, 1, 1, 0.1f), ring / 2);
    track->raycastTarget = false;
    RectOf(track)->SetAnchoredPosition({-170, 0});
    Image* fill = CreateUiObject("progressCircle", track->transform())->AddComponent<Image>();
    fill->sprite = shapes::Disc();
    fill->type = Image::Type::Filled;
    fill->fillMethod = Image::FillMethod::Radial360;
    fill->fillOrigin = 2;
    fill->color = kAccent;
    fill->raycastTarget = false;
    RectOf(fill)->StretchToParent();
    // Covers the middle of the filled disc so that a ring remains: 112 less 20 leaves a hole of
    // 92, a band 10 wide all round.
    Image* hole = controls::Surface("Hole", track->transform(), {ring - 20, ring - 20}, kSurface, (ring - 20) / 2);
    hole->raycastTarget = false;
    Text* percent =
        controls::ThemedText("Percent", hole->transform(), "0%", TextRole::Caption, kText, TextAnchor::MiddleCenter);
    percent->fontStyle = FontStyle::Bold;
    RectOf(percent)->StretchToParent();
    Text* caption = controls::ThemedText("Caption", downloading->transform(), Localization::Get("LobbyMapDownloading"),
                                         TextRole::Caption, kText, TextAnchor::MiddleLeft);
    caption->fontStyle = FontStyle::Bold;
    RectOf(caption)->SetSizeDelta({400, 56});
    RectOf(caption)->SetAnchoredPosition({100, 0});
    // Ties the fill and the percent text to one widget, so a single SetValue call from the choice
    // serves both.
    auto* bar = downloading->AddComponent<ProgressBar>();
    bar->fillImage = fill;
    bar->percentText = percent;

    GameObject* failed = CreateUiObject("Failed", cover->transform());
    RectOf(failed)->StretchToParent();
    Text* mark = controls::Icon("Mark", failed->transform(), icons::kWarning, 52, kWarning);
    RectOf(mark)->SetSizeDelta({60, 60});
    RectOf(mark)->SetAnchoredPosition({-230, 42});
    Text* reason = controls::ThemedText("Reason", failed->transform(), Localization::Get("LobbyMapDownloadFailed"),
                                        TextRole::Caption, kText, TextAnchor::MiddleLeft);
    reason->fontStyle = FontStyle::Bold;
    RectOf(reason)->SetSizeDelta({420, 56});
    RectOf(reason)->SetAnchoredPosition({20, 42});
    Button* retry = controls::ThemedButton("Retry", failed->transform(), Localization::Get("LobbyMapDownloadRetry"),
                                           controls::ButtonKind::Secondary, icons::kRefresh, {320, 84});
    RectOf(retry)->SetAnchoredPosition({0, -52});
    failed->SetActive(false);
    cover->SetActive(false);

    choice->progressLocker = cover;
    choice->progressCircle = bar;
    choice->progressShown = downloading;
    choice->failedShown = failed;
    choice->retryButton = retry;
    // The button's listener holds a Ref and tests it, because the click may come after the choice
    // is gone.
    Ref<LobbyMapChoice> self(choice);
    retry->onClick.AddListener([self] {
        if (self) self->DownloadMapIfNeeded();
    });
}

}  // namespace InGame::Multiplayer::Lobby::UI
