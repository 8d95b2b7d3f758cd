/*
 * Loads the player's own music on a worker thread and hands the result to the main thread.
 * SearchAllMusic starts ScanBody, which gets its groups from the list file or from a walk of the
 * folder and passes them to Complete; that queues a job which swaps the groups into the catalogue
 * and calls the waiting callers. Both threads share one process-wide PayloadState: the status is
 * kept under its lock, stop is atomic, and running and the callbacks stay on the main thread.
 */
#include "menu/own/OwnMusicUI.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "maps/DatabaseManager.h"
#include "maps/SettingsManager.h"
#include "menu/own/OwnMusicFiles.h"
#include "platform/files/Files.h"

namespace InGame::UI::Overlays {

using Clock = std::chrono::steady_clock;
using Groups = DatabaseManagement::DatabaseContainer::Groups;

namespace {

// The progress text as a localisation key with its arguments, looked up when it is shown.
struct SyncStatus {
    // An empty key means there is nothing to show; SyncState then gives an empty text.
    std::string key;
    std::vector<std::string> args;
    std::string detail;  // after the looked-up text: an error's reason
};

struct PayloadState {
    std::mutex lock;
    SyncStatus status;  // under the lock: the scan thread writes it
    std::thread worker;
    std::atomic<bool> stop{false};
    // Main thread only.
    bool running = false;
    std::vector<std::function<void()>> callbacks;

    // Raises stop so that a walk can end early, waits, then lowers it again. Were stop left up,
    // the next walk would return before Complete and its callers would never be answered.
    void Join() {
        stop = true;
        if (worker.joinable()) worker.join();
        stop = false;
    }
    // Destroying a std::thread that is still joinable terminates the process, so the thread is
    // joined first.
    ~PayloadState() { Join(); }
};

PayloadState& S() {
    static PayloadState state;
    return state;
}

void SetStatus(std::string key, std::vector<std::string> args = {}, std::string detail = {}) {
    std::lock_guard guard(S().lock);
    S().status = SyncStatus{std::move(key), std::move(args), std::move(detail)};
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The completion, on the main thread: the groups (when the scan gave any) replace the own groups
// whole, then every caller waiting for the scan is called back.
void Complete(std::optional<Groups> groups, DatabaseManagement::DatabaseContainer* container,
              Clock::time_point started) {
    // The lambda is mutable so that the groups can be moved out of it rather than copied. The
    // container is held as a plain pointer and must still exist when the job runs.
    engine::Dispatcher::Enqueue([groups = std::move(groups), container, started]() mutable {
        if (groups && container) container->OwnGroups = std::move(*groups);
        PayloadState& s = S();
        s.running = false;
        // State is settled before anyone is called: a callback may start a new search, which then
        // sees running as false and adds to a fresh list, not to the one being looped over.
        auto callbacks = std::move(s.callbacks);
        s.callbacks.clear();
        engine::Log::Info(
            "menu", "Own music ready in " + std::to_string(static_cast<long>(MillisecondsSince(started))) + " ms");
        for (auto& callback : callbacks) {
            if (!callback) continue;
            // Caught one by one, so a caller that throws does not keep the later ones from being
            // called.
            try {
                callback();
            } catch (const std::exception& e) {
                engine::Log::Error("menu", std::string("A caller of the own music failed: ") + e.what());
            }
        }
    });
}

void ScanBody(std::string listFile, std::string root, bool force, DatabaseManagement::DatabaseContainer* container,
              Clock::time_point started) {
    std::optional<Groups> groups;
    try {
        // Reading the list file sets no status, so the text stays empty unless the load fails.
        if (!force && platform::files::Exists(listFile)) {
            groups = LoadGroupsFromFilepathes(ReadMusicList(listFile));
        } else {
            SetStatus("GettingAllFiles", {root});
            MusicScan scan = ListMusicFiles(root, &S().stop);
            // Stopped with the process (or a test's reset): a partial walk is not written.
            if (S().stop) return;
            SetStatus("GettingMusicFiles");
            groups = LoadGroupsFromFilepathes(scan.files);
            WriteMusicList(listFile, *groups);
            if (scan.skippedFolders > 0)
                engine::Log::Warning("menu", "The music scan of " + root + " skipped " +
                                                 std::to_string(scan.skippedFolders) + " folders that cannot be read");
            if (scan.skippedNames > 0)
                engine::Log::Warning("menu", "The music scan of " + root + " skipped " +
                                                 std::to_string(scan.skippedNames) +
                                                 " files whose names are not UTF-8");
            SetStatus("Refreshed");
        }
    } catch (const std::exception& e) {
        // Groups already built are dropped too, for instance when writing the list file throws, so
        // Complete leaves the catalogue's old ones in place.
        groups.reset();
        SetStatus("Error!", {}, e.what());
        engine::Log::Error("menu", std::string("The own music could not be loaded: ") + e.what());
    }
    Complete(std::move(groups), container, started);
}

}  // namespace

std::string OwnMusicPayload::SyncState() {
    SyncStatus status;
    {
        // Only the copy is made under the lock; the lookup of the text comes after it, so the scan
        // thread is not held up.
        std::lock_guard guard(S().lock);
        status = S().status;
    }
    if (status.key.empty()) return {};
    std::string text = engine::Localization::Get(status.key, status.args);
    if (!status.detail.empty()) text += " " + status.detail;
    return text;
}

bool OwnMusicPayload::Running() { return S().running; }

// Unlike Join, this leaves stop alone, so the scan runs to its proper end. Running() stays true
// until the queued completion has run.
void OwnMusicPayload::WaitForScan() {
    if (S().worker.joinable()) S().worker.join();
}

void OwnMusicPayload::ResetForTests() {
    PayloadState& s = S();
    // Join comes before the lock is taken: the ending thread may still call SetStatus, which needs
    // the same lock, and would wait for ever.
    s.Join();
    // A walk that was stopped never reaches Complete, so running has to be cleared by hand or
    // later searches would only queue their callbacks.
    s.running = false;
    s.callbacks.clear();
    std::lock_guard guard(s.lock);
    s.status = {};
}

void OwnMusicUI::Awake() {
    DataFolder = engine::Application::persistentDataPath();
    if (!container) container = &DatabaseManagement::DatabaseManager::container();
}

void OwnMusicUI::Update() {
    if (!syncText) return;
    std::string text = OwnMusicPayload::SyncState();
    if (syncText->text() != text) syncText->SetText(std::move(text));
}

void OwnMusicUI::OnOwnBtnClicked(std::function<void()> callback) { SearchAllMusic(std::move(callback), false); }

void OwnMusicUI::OnSyncBtnClick() {
    // The time logged below covers starting the scan, not the scan itself; Complete logs that one.
    Clock::time_point start = Clock::now();
    SearchAllMusic(
        [ui = engine::Ref<OwnMusicUI>(this)] {
            if (ui && ui->refreshOwnList) ui->refreshOwnList(-1);
        },
        true);
    engine::Log::Info("menu",
                      "OnSyncBtnClick took " + std::to_string(static_cast<long>(MillisecondsSince(start))) + "ms");
}

void OwnMusicUI::SearchAllMusic(std::function<void()> callback, bool forceupdate) {
    PayloadState& s = S();
    if (s.running) {
        engine::Log::Info("menu", "A music scan is already running; its end answers this request too");
        s.callbacks.push_back(std::move(callback));
        return;
    }
    Clock::time_point started = Clock::now();
    SetStatus({});
    // The previous scan's thread has queued its completion and ends at once.
    if (s.worker.joinable()) s.worker.join();
    s.running = true;
    s.callbacks.push_back(std::move(callback));
    // The setting is read here, on the main thread, and the worker gets its own copy of the path.
    std::string root = InGame::Settings::SettingsManager::Settings().Menu.ScanRoot();
    s.worker = std::thread(ScanBody, ListFilePath(), std::move(root), forceupdate, container, started);
}

namespace {
const engine::StaticServices::Registration registration("own music", engine::StaticServices::Stage::Scene,
                                                        &OwnMusicPayload::ResetForTests);
}  // namespace

}  // namespace InGame::UI::Overlays
