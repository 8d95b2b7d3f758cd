/*
 * Holds at most one engine sound pool for the process and forwards calls to it. MakePool has to
 * come first: without a pool Load and Play return 0, and Unload and ReleasePool do nothing.
 */
#include "platform/device/NativeSoundPool.h"

#include <memory>

#include "engine/audio/SoundPool.h"
#include "engine/core/StaticServices.h"

namespace platform::device {
namespace {

// Returned by reference, so MakePool and ReleasePool can replace or clear the pointer itself.
std::unique_ptr<engine::SoundPool>& Pool() {
    static std::unique_ptr<engine::SoundPool> pool;
    return pool;
}

}  // namespace

void NativeSoundPool::MakePool(int streamCount) {
    // The old pool goes before the new one is built, so two never exist side by side.
    ReleasePool();
    Pool() = std::make_unique<engine::SoundPool>(streamCount);
}

int NativeSoundPool::Load(const std::string& path) { return Pool() ? Pool()->Load(path) : 0; }

int NativeSoundPool::Play(int soundId, float volume) { return Pool() ? Pool()->Play(soundId, volume) : 0; }

void NativeSoundPool::Unload(int soundId) {
    if (Pool()) Pool()->Unload(soundId);
}

void NativeSoundPool::ReleasePool() {
    if (!Pool()) return;
    Pool()->Release();
    Pool().reset();
}

bool NativeSoundPool::hasPool() { return Pool() != nullptr; }

int NativeSoundPool::streamCount() { return Pool() ? Pool()->streamCount() : 0; }

void NativeSoundPool::ResetForTests() { ReleasePool(); }

namespace {
const engine::StaticServices::Registration registration("hit-sound pool", engine::StaticServices::Stage::Game,
                                                        &NativeSoundPool::ResetForTests);
}  // namespace

}  // namespace platform::device
