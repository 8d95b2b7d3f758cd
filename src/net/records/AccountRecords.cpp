/*
 * Derives a player's online state and hit accuracy from the stored account fields on each call.
 */
#include "net/records/AccountRecords.h"

namespace KorvaneServer::Multiplayer::Accounts {

namespace {
constexpr int64_t kOnlineWindowTicks = 3 * 60 * GameNet::kTicksPerSecond;
}

bool AccountData::IsOnline(int64_t nowUtcTicks) const {
    return GameNet::ClampInstantTicks(nowUtcTicks) - GameNet::ClampInstantTicks(LastActiveTimeUtcTicks) <
           kOnlineWindowTicks;
}

float AccountData::Accuracy() const {
    // Widened before adding, so two large counts cannot overflow; 3 hits and 1 miss give 0.75.
    int64_t all = int64_t(Hits) + int64_t(Misses);
    if (all <= 0) return -1.0f;
    return static_cast<float>(Hits) / static_cast<float>(all);
}

}  // namespace KorvaneServer::Multiplayer::Accounts
