/*
 * Puts other players on a local game server and keeps the stage drawing while that server works.
 * Bot::Join runs on Bot::Call, which sends one hub invocation and blocks, drawing nothing, until
 * the completion with its id arrives. Until and Wait do the reverse for the game's own connection:
 * they draw a frame, sleep a moment and look again. Picture stands apart and turns a seed into PNG
 * bytes.
 */
#include "app/gallery/GalleryWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "engine/render/Texture.h"

namespace gallery {

using Json = platform::json::Json;

Bot::Bot(uint16_t port) : client_(port) {
    if (!client_.Connect()) throw std::runtime_error("a gallery player could not connect");
}

Json Bot::Call(const std::string& target, Json arguments) {
    std::string id = std::to_string(++next_);
    Json message = Json::object();
    message["type"] = 1;
    message["invocationId"] = id;
    message["target"] = target;
    message["arguments"] = std::move(arguments);
    client_.Send(platform::json::Dump(message) + '\x1e');
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        auto frame = client_.Read(std::chrono::milliseconds(500));
        if (!frame) continue;
        pending_ += *frame;
        std::size_t at;
        // A read may end in the middle of a record or bring several at once, so the text gathers
        // in pending_ and is cut at the 0x1e separator. Records other than this call's completion
        // are dropped, and what follows the completion stays for the next Call.
        while ((at = pending_.find('\x1e')) != std::string::npos) {
            Json m = platform::json::Parse(pending_.substr(0, at));
            pending_.erase(0, at + 1);
            if (m.value("type", 0) == 3 && m.value("invocationId", "") == id) {
                if (m.contains("error")) throw std::runtime_error(target + ": " + m["error"].get<std::string>());
                return m.value("result", Json());
            }
        }
    }
    throw std::runtime_error(target + " got no answer");
}

void Bot::Join(const std::string& nick, const std::string& email) {
    Call("Accounts_SignUp", Json::array({nick, kPlayerPassword, "Norway", email}));
    Call("Accounts_LogIn", Json::array({nick, kPlayerPassword}));
    nick_ = nick;
}

std::vector<uint8_t> Picture(int seed, int w, int h, bool face) {
    using engine::Color;
    engine::Texture t(w, h);
    auto hue = [](float x) {
        auto c = [&](float shift) {
            // Standard hue ramp: x = 0 gives |0 - 3| - 1 = 2, clamped to 1, for red, and 0 for
            // both green and blue.
            float v = std::fabs(std::fmod(x * 6 + shift, 6.0f) - 3) - 1;
            return std::clamp(v, 0.0f, 1.0f);
        };
        return Color(c(0), c(4), c(2), 1);
    };
    Color a = hue(std::fmod(seed * 0.173f, 1.0f)), b = hue(std::fmod(seed * 0.173f + 0.35f, 1.0f));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float u = x / float(w), v = y / float(h);
            float k = 0.5f + 0.5f * std::sin(u * 4.0f + v * 3.0f + seed);
            Color c(a.r * k + b.r * (1 - k), a.g * k + b.g * (1 - k), a.b * k + b.b * (1 - k), 1);
            c = Color(c.r * 0.75f, c.g * 0.75f, c.b * 0.75f, 1);
            if (face) {
                // A head and shoulders in light over the colours.
                float dx = u - 0.5f, dy = v - 0.6f;
                bool head = dx * dx + dy * dy < 0.04f;
                // The shoulders are an ellipse centred just outside the picture at v = -0.05. It
                // reaches v = 0.25, below the head, which spans 0.4 to 0.8.
                float sx = (u - 0.5f) / 0.36f, sy = (v + 0.05f) / 0.3f;
                bool body = sx * sx + sy * sy < 1.0f;
                if (head || body) c = Color(0.93f, 0.95f, 1.0f, 1);
            }
            t.SetPixel(x, y, engine::Color32(c));
        }
    return t.EncodeToPNG();
}

void Until(Stage& stage, const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done() && std::chrono::steady_clock::now() < end) {
        stage.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // Asks once more, so a condition met by the last frame before the deadline still counts.
    if (!done()) throw std::runtime_error("the server did not answer in time");
}

void Wait(Stage& stage, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
        stage.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

}  // namespace gallery
