// link: korvane_server
// max_len: 524288
// The server's side of the hub protocol fed arbitrary text after a good handshake, in frames cut
// at the fuzzer's choice: it must answer or close, never crash or grow without bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "server/Hub.h"
#include "server/TestMethods.h"

namespace {

class NullTransport : public gameserver::HubTransport {
public:
    void SendFrame(std::string text) override { sent += text.size(); }
    void CloseAfterSending() override {}
    void Abort() override {}
    std::size_t sent = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::Log::SetSink([](engine::LogLevel, std::string_view, std::string_view) {});
        return true;
    }();
    (void)quiet;
    gameserver::HubMethods methods;
    gameserver::AddTestMethods(methods);
    gameserver::Hub hub(methods, gameserver::HubTimings{});
    auto connection = hub.AdmitSocket("").connection;
    NullTransport transport;
    connection->Attach(&transport);
    auto now = gameserver::Clock::now();
    connection->Receive(std::string(R"({"protocol":"json","version":1})") + '\x1e', now);
    // The first byte says where to cut the rest into two frames.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t cut = size ? data[0] % (size + 1) : 0;
    connection->Receive(std::string_view(text).substr(0, cut), now);
    connection->Receive(std::string_view(text).substr(cut), now);
    connection->Tick(now + std::chrono::seconds(20));
    connection->Drop();
    return 0;
}
