#pragma once
// Process-wide facts and device services the game asks the engine for.
#include <functional>
#include <string>

namespace engine {

class Backend;

enum class NetworkReachability { NotReachable, ReachableViaCarrier, ReachableViaLocalArea };
enum class ScreenOrientation { Portrait, Landscape };

class Application {
public:
    // The persistent data folder, without a trailing "/": the game appends "/ssave.txt" and the like.
    // KORVANE_DATA_DIR overrides it; otherwise the backend's folder for the platform (on a Linux
    // desktop $XDG_DATA_HOME/korvane or ~/.local/share/korvane). The folder is created on first use.
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(std::string path);

    // Read-only data shipped with the game (fonts, hit sounds, the shop database, texts).
    // KORVANE_ASSETS_DIR overrides the folder found beside the sources.
    static const std::string& assetsPath();

    static std::string version();
    // The device's language as the game tests it: "Russian", "Ukrainian", "French", "English", ...
    static std::string systemLanguage();
    static void SetSystemLanguage(std::string language);

    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    static int screenWidth();
    static int screenHeight();
    static void SetScreenSize(int width, int height);
    static ScreenOrientation orientation();
    // Which orientations the screen may turn to by itself; the windowed backend reads these.
    struct Autorotation {
        bool portrait = true;
        bool portraitUpsideDown = true;
        bool landscapeLeft = true;
        bool landscapeRight = true;
    };
    static Autorotation autorotation();
    static void SetAutorotation(Autorotation allowed);

    // A device setting by name, as the phone's system settings hold it ("accelerometer_rotation":
    // 1 when the screen turns by itself). Throws std::runtime_error for a setting the device does
    // not have. The desktop has auto-rotation on; tests change or remove settings.
    static int SystemSetting(const std::string& name);
    static void SetSystemSetting(const std::string& name, int value);
    static void RemoveSystemSetting(const std::string& name);

    // Running inside the developers' editor build, where developer shortcuts work; off in the game.
    static bool isEditor();
    static void SetEditor(bool editor);

    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Opening a URL asks the desktop (xdg-open) with the URL as one argument, never through a shell.
    static void OpenURL(const std::string& url);
    // The backend that answers the data folder and open-URL (set by the app before its first frame).
    static void UseBackend(Backend* backend);
    static const std::string& lastOpenedURL();

    // Quit notification: listeners run once, in the order they were added, when the game quits.
    static void AddQuitListener(std::function<void()> listener);
    static void Quit();
    static bool isQuitting();

    // Back to a fresh process state (tests).
    static void ResetForTests();
};

}  // namespace engine
