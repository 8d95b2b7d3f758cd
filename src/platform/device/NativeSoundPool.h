#pragma once
// The process's low-latency hit-sound pool, as the phone's native sound pool offers it: make a
// pool, load a file to an id, play an id, unload, release. On the desktop it is the engine's
// SoundPool on the main mixer. Main thread only.
#include <string>

namespace platform::device {

class NativeSoundPool {
public:
    // Replaces any pool made before (which is released).
    static void MakePool(int streamCount);
    // The sound id, or 0 when there is no pool or the file cannot be decoded (logged).
    static int Load(const std::string& path);
    // The stream id, or 0 when nothing plays.
    static int Play(int soundId, float volume);
    static void Unload(int soundId);
    static void ReleasePool();

    static bool hasPool();
    // The stream count of the current pool; 0 without one.
    static int streamCount();

    static void ResetForTests();
};

}  // namespace platform::device
