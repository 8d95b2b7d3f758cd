/*
 * Keeps process-wide settings and device facts in one State object and serves them through static
 * methods. The paths and the language start empty, are worked out on first request and then kept.
 * The backend pointer is borrowed, so the backend must outlive the calls that use it. Quit
 * listeners gather under a mutex and run inside Quit, on the thread that called it first.
 */
#include "engine/core/Application.h"

#include <atomic>
#include <map>
#include <stdexcept>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"

namespace engine {
namespace {

std::map<std::string, int> DesktopSystemSettings() { return {{"accelerometer_rotation", 1}}; }

// Only the reachability, the quit flag and the listener list are guarded for use across threads;
// the other fields have no lock, so one thread has to own them.
struct State {
    std::string dataPath;
    std::string assetsPath;
    std::string language;
    std::atomic<NetworkReachability> reachability{NetworkReachability::ReachableViaLocalArea};
    int width = 1280;
    int height = 720;
    int targetFps = -1;
    Application::Autorotation autorotation;
    std::map<std::string, int> systemSettings = DesktopSystemSettings();
    bool editor = false;
    std::string lastUrl;
    Backend* backend = nullptr;
    std::vector<std::function<void()>> quitListeners;
    std::atomic<bool> quitting{false};
    std::mutex quitMutex;
};

// Built on the first call, so static initialisers in other files can use it whatever order they
// run in.
State& S() {
    static State state;
    return state;
}

// A non-empty KORVANE_DATA_DIR wins, then the backend's folder. persistentDataPath keeps the
// answer, so a backend set after the first request no longer changes the path.
std::string DefaultDataPath() {
    if (const char* dir = std::getenv("KORVANE_DATA_DIR"); dir && *dir) return dir;
    if (S().backend) return S().backend->PersistentDataFolder();
    return DesktopDataFolder();
}

// The first non-empty variable decides alone: LC_ALL=C gives English even with LANG=ru_RU.UTF-8,
// which by itself gives Russian. Matching is by prefix, so fr_CA is French, and a locale outside
// the three tested is English.
std::string LanguageFromLocale() {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string locale = value;
        if (locale.rfind("ru", 0) == 0) return "Russian";
        if (locale.rfind("uk", 0) == 0) return "Ukrainian";
        if (locale.rfind("fr", 0) == 0) return "French";
        return "English";
    }
    return "English";
}

}  // namespace

const std::string& Application::persistentDataPath() {
    State& s = S();
    if (s.dataPath.empty()) SetPersistentDataPath(DefaultDataPath());
    return s.dataPath;
}

// Strips trailing slashes but keeps a lone root: "/data//" becomes "/data" and "/" stays.
void Application::SetPersistentDataPath(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::error_code ec;
    // The error_code overload reports failure without throwing; the path is stored all the same,
    // so later calls return it.
    std::filesystem::create_directories(path, ec);
    if (ec) Log::Error("engine", "Cannot create the data folder " + path + ": " + ec.message());
    S().dataPath = std::move(path);
}

const std::string& Application::assetsPath() {
    State& s = S();
    if (s.assetsPath.empty()) {
        if (const char* dir = std::getenv("KORVANE_ASSETS_DIR"); dir && *dir)
            s.assetsPath = dir;
        else
            s.assetsPath = std::string(KORVANE_SOURCE_DIR) + "/assets";
    }
    return s.assetsPath;
}

std::string Application::version() { return "0.1.0"; }

std::string Application::systemLanguage() {
    State& s = S();
    if (s.language.empty()) s.language = LanguageFromLocale();
    return s.language;
}

void Application::SetSystemLanguage(std::string language) { S().language = std::move(language); }

NetworkReachability Application::internetReachability() { return S().reachability.load(); }
void Application::SetInternetReachability(NetworkReachability reachability) { S().reachability = reachability; }

int Application::screenWidth() { return S().width; }
int Application::screenHeight() { return S().height; }
void Application::SetScreenSize(int width, int height) {
    S().width = width;
    S().height = height;
}
// A square screen counts as landscape: 1280 by 720 and 800 by 800 are both Landscape, 720 by 1280
// is Portrait.
ScreenOrientation Application::orientation() {
    return S().width >= S().height ? ScreenOrientation::Landscape : ScreenOrientation::Portrait;
}

Application::Autorotation Application::autorotation() { return S().autorotation; }
void Application::SetAutorotation(Autorotation allowed) { S().autorotation = allowed; }

int Application::SystemSetting(const std::string& name) {
    // Uses find because operator[] would insert a missing name with value 0 and hide that the
    // setting does not exist.
    auto it = S().systemSettings.find(name);
    if (it == S().systemSettings.end()) throw std::runtime_error("the device has no system setting '" + name + "'");
    return it->second;
}
void Application::SetSystemSetting(const std::string& name, int value) { S().systemSettings[name] = value; }
void Application::RemoveSystemSetting(const std::string& name) { S().systemSettings.erase(name); }

bool Application::isEditor() { return S().editor; }
void Application::SetEditor(bool editor) { S().editor = editor; }

int Application::targetFrameRate() { return S().targetFps; }
void Application::SetTargetFrameRate(int fps) { S().targetFps = fps; }

void Application::OpenURL(const std::string& url) {
    S().lastUrl = url;
    if (S().backend)
        S().backend->OpenUrl(url);
    else
        Log::Info("engine", "Open URL: " + url);
}

void Application::UseBackend(Backend* backend) { S().backend = backend; }

std::string DesktopDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/korvane";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/korvane";
    return "korvane-data";
}

const std::string& Application::lastOpenedURL() { return S().lastUrl; }

void Application::AddQuitListener(std::function<void()> listener) {
    std::lock_guard lock(S().quitMutex);
    S().quitListeners.push_back(std::move(listener));
}

void Application::Quit() {
    // exchange returns the old value, so only the first caller gets past this line, even if two
    // threads quit together or a listener calls Quit itself.
    if (S().quitting.exchange(true)) return;
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard lock(S().quitMutex);
        // The listeners run after the lock is released: one that calls AddQuitListener would
        // otherwise deadlock on the same mutex.
        listeners.swap(S().quitListeners);
    }
    for (auto& listener : listeners) listener();
}

bool Application::isQuitting() { return S().quitting.load(); }

void Application::ResetForTests() {
    State& s = S();
    s.dataPath.clear();
    s.language.clear();
    s.reachability = NetworkReachability::ReachableViaLocalArea;
    s.width = 1280;
    s.height = 720;
    s.targetFps = -1;
    s.autorotation = Autorotation{};
    s.systemSettings = DesktopSystemSettings();
    s.editor = false;
    s.lastUrl.clear();
    s.backend = nullptr;
    {
        std::lock_guard lock(s.quitMutex);
        // Listeners are dropped without being run; clearing the quit flag below lets Quit work
        // again.
        s.quitListeners.clear();
    }
    s.quitting = false;
}

namespace {
const StaticServices::Registration registration("application", StaticServices::Stage::Engine,
                                                &Application::ResetForTests);
}  // namespace

}  // namespace engine
