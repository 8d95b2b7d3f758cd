/*
 * Picks up test requests that the editor leaves as a JSON file in the moderation folder, and turns
 * them into a scene load or an open moderation page. CheckUpdates acts on own-map requests and
 * CheckModerationUpdates on moderation maps; both read through ReadRequest and leave the other's
 * type in place. An accepted request is deleted so that it runs once. A refused one stays on disk
 * and is remembered in LastRefused, which both checks share, so that repeated checks do not log it
 * again.
 */
#include "scenes/TestManager.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "maps/ProjectManager.h"
#include "maps/SceneloadParameters.h"
#include "platform/device/AppLauncher.h"
#include "platform/files/Files.h"
#include "platform/files/SafePath.h"
#include "platform/serial/Json.h"
#include "platform/serial/JsonRecord.h"
#include "scenes/SceneController.h"
#include "scenes/SceneControllerUI.h"

namespace Testing {
namespace {

namespace fs = std::filesystem;
using platform::files::JoinName;
using platform::files::UnsafeNameError;

constexpr const char* kTag = "maps";

// What was last refused, so that a request that stays as it is gets one log line and not one per
// frame: the file's text, and for a moderation map the state of its project file.
struct Refused {
    std::string request;
    std::string project;
};

// Holds one refusal at a time, a new one replacing the old. As a function-local static it is made
// on first use and does not depend on the order of static initialisation.
std::optional<Refused>& LastRefused() {
    static std::optional<Refused> refused;
    return refused;
}

// Here and in IsFile the error-code overload makes a path that is missing or cannot be examined
// read as false instead of throwing.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// There is a request to look at; once there is none, the next refusal is logged again even when
// the editor writes the same request anew.
bool RequestWaits() {
    if (IsFile(TestManager::RequestPath())) return true;
    LastRefused().reset();
    return false;
}

// A read error and a missing file both leave as RequestError, so callers have one type to catch.
std::string ReadRequestText() {
    std::optional<std::string> text;
    try {
        text = platform::files::ReadAll(TestManager::RequestPath());
    } catch (const platform::files::FileError& e) {
        throw RequestError(std::string("the request file cannot be read: ") + e.what());
    }
    if (!text) throw RequestError("there is no request file");
    return *text;
}

TestRequest ParseRequest(const std::string& text) {
    try {
        platform::json::Json json = platform::json::Parse(text);
        // Valid JSON can still be a bare number or a list, which has no fields to read.
        if (!json.is_object()) throw RequestError("the request file holds no request object");
        return platform::json::FromJson<TestRequest>(json, "request");
    } catch (const platform::json::JsonError& e) {
        throw RequestError(std::string("the request file is not a request: ") + e.what());
    }
}

// The size and time of the project file, or "missing": a moderation map that could not be read is
// tried again once the editor has written it anew.
std::string FileState(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) return "missing";
    auto time = fs::last_write_time(path, ec);
    // Written as size@time, so a rewrite that keeps the size still changes the string.
    return std::to_string(size) + "@" + std::to_string(time.time_since_epoch().count());
}

// Both parts must match. A moderation map that could not be read is filed with its file state, so
// ReadRequest's check, which passes the text alone, lets it through to be compared with the file's
// present state.
bool AlreadyRefused(const std::string& request, const std::string& project = {}) {
    const auto& last = LastRefused();
    return last && last->request == request && last->project == project;
}

void Refuse(const std::string& request, const std::string& why, const std::string& project = {}) {
    LastRefused() = Refused{request, project};
    engine::Log::Error(kTag, "Editor hand-over: the request " + TestManager::RequestPath() + " is ignored: " + why +
                                 "; it is left as it is");
}

// The request as the file holds it, or nothing (logged once) when it holds none.
std::optional<TestRequest> ReadRequest(std::string& text) {
    try {
        text = ReadRequestText();
    } catch (const RequestError& e) {
        // Gone between the check and the read: the editor is writing or deleting it.
        if (!IsFile(TestManager::RequestPath())) return std::nullopt;
        // A file that cannot be read has no text to be remembered by, so repeated failures share
        // one entry and are logged once.
        if (!AlreadyRefused("")) Refuse("", e.what());
        return std::nullopt;
    }
    // A text refused for good is dropped here without being parsed again; to the caller it looks
    // the same as no request.
    if (AlreadyRefused(text)) return std::nullopt;
    try {
        return ParseRequest(text);
    } catch (const RequestError& e) {
        // Whichever check comes first logs this; the other then finds the text already refused.
        Refuse(text, e.what());
        return std::nullopt;
    }
}

// The track name as a file name, or nothing (logged once) when it may not be one.
bool SafeTrackname(const TestRequest& request, const std::string& text) {
    // The name comes from a file and is about to become part of paths, so it is checked before
    // JoinName gets it. An empty answer means there is no objection.
    std::string why = platform::files::WhyUnsafeName(request.trackname);
    if (why.empty()) return true;
    Refuse(text, "its track name may not be a file name (" + why + ")");
    return false;
}

}  // namespace

std::string TestManager::ModerationFolder() { return engine::Application::persistentDataPath() + "/data/moderation"; }
std::string TestManager::ModerationMapFolder() { return ModerationFolder() + "/map"; }
std::string TestManager::RequestPath() { return ModerationFolder() + "/request.json"; }

std::string TestManager::EditorFolderPath() {
    fs::path data(engine::Application::persistentDataPath());
    // Goes up two levels and down into the editor's folder: "/data/own.app/files" becomes
    // "/data/", then the editor's package id, then "/files".
    return (data.parent_path().parent_path() / kEditorPackageId / "files").string();
}

// Unlike ReadRequest, this passes RequestError on to the caller and neither reads nor changes the
// remembered refusal.
TestRequest TestManager::LoadRequest() { return ParseRequest(ReadRequestText()); }

void TestManager::CheckUpdates() {
    if (!IsFolder(ModerationFolder()) || !RequestWaits()) return;
    std::string text;
    std::optional<TestRequest> request = ReadRequest(text);
    // A moderation request is not an error here; it stays on disk for CheckModerationUpdates.
    if (!request || request->type != TestType::OwnMap) return;
    if (!SafeTrackname(*request, text)) return;
    auto* controller = InGame::SceneManagement::SceneController::instance.get();
    if (!controller) {
        // Filed with a project part of its own, so that ReadRequest keeps returning the request
        // and the test starts once a controller is registered.
        if (!AlreadyRefused(text, "no scene controller"))
            Refuse(text, "there is no scene controller to start the test with", "no scene controller");
        return;
    }
    // Deleted before the load starts, so that the next check does not find the same request and
    // ask for a second load.
    DeleteRequest(false);
    // A track T is expected at Maps/T/T.kru under the editor's folder.
    std::string track = JoinName(EditorFolderPath() + "/Maps", request->trackname);
    request->filepath = JoinName(track, request->trackname + ".kru");
    engine::Log::Info(kTag, "Editor test of " + request->filepath);
    controller->LoadScene(SceneloadParameters::EditorTestPreset(*request));
}

void TestManager::CheckModerationUpdates() {
    if (!IsFolder(ModerationFolder()) || !IsFolder(ModerationMapFolder()) || !RequestWaits()) return;
    ModerationMenu* page = menu.get();
    // Without a menu page, or with a map page already open, the request stays unread until a later
    // check.
    if (!page || page->IsMapPageOpen()) return;
    std::string text;
    std::optional<TestRequest> request = ReadRequest(text);
    if (!request || request->type != TestType::ModerationMap) return;
    if (!SafeTrackname(*request, text)) return;
    std::string path = JoinName(ModerationMapFolder(), request->trackname + ".kru");
    // Taken before the project is read: if the editor rewrites the file meanwhile, the state
    // differs at the next check and the map is tried again.
    std::string projectState = FileState(path);
    if (AlreadyRefused(text, projectState)) return;
    engine::Log::Info(kTag, "Moderation Map trackname is " + path);
    request->filepath = path;
    Project project;
    try {
        project = ProjectManagement::ProjectManager::LoadProject(path);
    } catch (const std::exception& e) {
        Refuse(text, "its map " + path + " cannot be read (" + e.what() + ")", projectState);
        return;
    }
    // The upgrade is applied to the loaded project before the page receives it, so the page is not
    // handed a legacy one.
    if (project.IsLegacy()) ProjectUpgrader::UpgradeToDifficulty(project);
    LastRefused().reset();
    page->OpenModeration(*request, project);
    // Only the request goes; the map's files stay in the moderation folder.
    DeleteRequest(false);
}

void TestManager::DeleteRequest(bool withmap) {
    std::error_code ec;
    // Removing a file that is already gone sets no error, so only a real failure is logged.
    fs::remove(RequestPath(), ec);
    if (ec) engine::Log::Error(kTag, "The request " + RequestPath() + " cannot be deleted: " + ec.message());
    // With the request dealt with, the same text written anew is looked at afresh.
    LastRefused().reset();
    if (!withmap) return;
    fs::directory_iterator it(ModerationMapFolder(), ec);
    // A map folder that cannot be opened, for instance because it does not exist, leaves nothing
    // to clear.
    if (ec) return;
    for (const fs::directory_entry& entry : it) {
        std::error_code kind;
        // Subfolders are left alone, and a file that cannot be removed is logged without stopping
        // the rest.
        if (entry.is_directory(kind)) continue;
        std::error_code removed;
        fs::remove(entry.path(), removed);
        if (removed)
            engine::Log::Error(
                kTag, "The moderation file " + entry.path().string() + " cannot be deleted: " + removed.message());
    }
}

void TestManager::OpenEditor() {
    // Inside the engine's editor no app is launched; the log line takes its place.
    if (engine::Application::isEditor()) {
        engine::Log::Info(kTag, "Open KR");
        return;
    }
    using platform::device::AppLauncher;
    try {
        AppLauncher::StartActivity(AppLauncher::GetLaunchIntentForPackage(kEditorPackageId));
    } catch (const platform::device::AppLaunchError& e) {
        // The failure ends in the log, so the caller does not learn that nothing was opened.
        engine::Log::Error(kTag, std::string("OpenEditor() failed: ") + e.what());
    }
}

void TestManager::ResetForTests() {
    menu = nullptr;
    // A refusal left over from one test would keep the next one from logging the same request.
    LastRefused().reset();
}

namespace {
const engine::StaticServices::Registration registration("editor hand-over", engine::StaticServices::Stage::Game,
                                                        &TestManager::ResetForTests);
}  // namespace

}  // namespace Testing
