#pragma once
// What the frame loop needs from a platform: events in, frames out, and the few services that
// differ between a desktop and a phone (where the game's files live, opening a link). The headless
// backend (tests, --headless) and the SDL backend (window, GL, audio device) implement it.
#include <string>

namespace engine {

class Backend {
public:
    virtual ~Backend() = default;
    // Creates the window and devices; false when the backend cannot run (the reason is logged).
    virtual bool Open() = 0;
    // Reads input and window events; false once the player closed the window.
    virtual bool PumpEvents() = 0;
    // The real duration of the frame about to run, in seconds.
    virtual double NextFrameDelta() = 0;
    virtual void Draw() = 0;
    // Waits as long as the target frame rate asks (Application::targetFrameRate).
    virtual void Pace() {}
    virtual void Close() = 0;

    // The folder where the game keeps its own files on this platform (Application asks for it once,
    // unless KORVANE_DATA_DIR or a test names the folder).
    virtual std::string PersistentDataFolder() const = 0;
    // Opens a link in the platform's browser; false, with the reason logged, when it cannot.
    virtual bool OpenUrl(const std::string& url) = 0;
};

// The data folder of a Linux desktop without a window system's help: $XDG_DATA_HOME/korvane, else
// ~/.local/share/korvane.
std::string DesktopDataFolder();

// Runs frames until the backend closes, the game quits or `maxFrames` frames have run (0: no
// limit). Application::Quit runs once at the end. Returns the process exit code.
int RunGame(Backend& backend, long maxFrames = 0);

}  // namespace engine
