#pragma once
// What the gallery's screens with a local game server share: other players on bare hub
// connections, pictures for avatars and covers, and frames that let real time pass for the
// server's answers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/gallery/Gallery.h"
#include "platform/serial/Json.h"
#include "server/RawHubClient.h"

namespace gallery {

inline constexpr const char* kPlayerPassword = "saber-pass";

// Another player on the server: a bare hub connection that calls and waits for each completion.
class Bot {
public:
    using Json = platform::json::Json;

    explicit Bot(uint16_t port);
    Json Call(const std::string& target, Json arguments);
    // Signs up and logs in.
    void Join(const std::string& nick, const std::string& email = "");
    const std::string& nick() const { return nick_; }

private:
    gameserver::RawHubClient client_;
    int next_ = 0;
    std::string pending_, nick_;
};

// A PNG in two colours with a soft shape, different for every seed; `face` puts a head and
// shoulders over it, as an avatar.
std::vector<uint8_t> Picture(int seed, int w, int h, bool face);

// Frames until `done` holds, with real time passing for the server's answers; throws when it
// does not come.
void Until(Stage& stage, const std::function<bool()>& done, double seconds = 8);
// Frames for `seconds` of real time.
void Wait(Stage& stage, double seconds);

}  // namespace gallery
