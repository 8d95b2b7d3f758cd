#pragma once
// Starting another app of the device by its package id, the way the phone's package manager does
// it: ask for the app's launch intent, then start an activity with it. The desktop has none of
// the game's sibling apps: this stand-in knows only the apps installed on it by a test or a
// developer build, and records every launch.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::device {

class AppLaunchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LaunchIntent {
    std::string packageId;
};

class AppLauncher {
public:
    // Throws AppLaunchError when no app of that package id is installed.
    static LaunchIntent GetLaunchIntentForPackage(std::string_view packageId);
    // Throws AppLaunchError when the app has gone since its intent was asked for.
    static void StartActivity(const LaunchIntent& intent);

    // The stand-in's apps: `onLaunch` runs when the app is started.
    static void Install(std::string packageId, std::function<void()> onLaunch = {});
    static void Uninstall(std::string_view packageId);
    // Package ids started since the last reset, in order.
    static const std::vector<std::string>& launches();

    static void ResetForTests();
};

}  // namespace platform::device
