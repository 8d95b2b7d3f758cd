/*
 * Keeps one process-wide table of installed package ids with their launch callbacks, and a list of
 * launches. A caller first asks for an intent, which checks that the id is installed, then passes
 * it to StartActivity, which looks the id up again because the app may have been removed in
 * between.
 */
#include "platform/device/AppLauncher.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"

namespace platform::device {
namespace {

struct State {
    // std::less<> lets the lookups take a string_view without building a string.
    std::map<std::string, std::function<void()>, std::less<>> installed;
    std::vector<std::string> launches;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

LaunchIntent AppLauncher::GetLaunchIntentForPackage(std::string_view packageId) {
    if (!S().installed.contains(packageId))
        throw AppLaunchError("no app with the package id " + std::string(packageId) + " is installed");
    return LaunchIntent{std::string(packageId)};
}

void AppLauncher::StartActivity(const LaunchIntent& intent) {
    auto it = S().installed.find(intent.packageId);
    if (it == S().installed.end()) throw AppLaunchError("the app " + intent.packageId + " is not installed any more");
    engine::Log::Info("device", "AppLauncher: starting " + intent.packageId);
    // Recorded before the callback runs, so the callback already finds this launch in launches().
    S().launches.push_back(intent.packageId);
    // A copy: the launched app may uninstall itself.
    auto onLaunch = it->second;
    if (onLaunch) onLaunch();
}

void AppLauncher::Install(std::string packageId, std::function<void()> onLaunch) {
    // Installing an id again replaces its callback.
    S().installed[std::move(packageId)] = std::move(onLaunch);
}

void AppLauncher::Uninstall(std::string_view packageId) {
    if (auto it = S().installed.find(packageId); it != S().installed.end()) S().installed.erase(it);
}

const std::vector<std::string>& AppLauncher::launches() { return S().launches; }

void AppLauncher::ResetForTests() { S() = State{}; }

namespace {
const engine::StaticServices::Registration registration("app launcher", engine::StaticServices::Stage::Game,
                                                        &AppLauncher::ResetForTests);
}  // namespace

}  // namespace platform::device
