// link: korvane_platform
// max_len: 524288
// Feeds arbitrary bytes to the hub client's record reader in pieces of the sizes the first bytes
// choose, and every record to the message, handshake and negotiate decoders. Malformed input may
// only ever come back as a HubError or JsonError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/signalr/HubArguments.h"
#include "platform/signalr/HubProtocol.h"

using namespace platform::signalr;

namespace {

void Decode(const std::string& record) {
    try {
        HubMessage message = DecodeMessage(record);
        if (message.type == int(MessageType::Invocation)) {
            for (const Json& argument : message.arguments) {
                try {
                    (void)DecodeArgument<std::vector<int32_t>>(argument, "argument");
                } catch (const platform::json::JsonError&) {}
                try {
                    (void)DecodeArgument<std::vector<uint8_t>>(argument, "argument");
                } catch (const HubError&) {
                } catch (const platform::json::JsonError&) {}
            }
        }
        (void)EncodeInvocation(message.invocationId.value_or(""), message.target, message.arguments);
    } catch (const HubError&) {
    } catch (const platform::json::JsonError&) {}
    try {
        (void)DecodeHandshakeAnswer(record);
    } catch (const HubError&) {}
    try {
        (void)DecodeNegotiateReply(record);
    } catch (const HubError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::size_t piece = 1 + data[0] % 64;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    // Room for records far deeper than the JSON nesting limit.
    RecordReader reader(1 << 20);
    std::vector<std::string> records;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        records.clear();
        try {
            reader.Feed(input.substr(at, piece), records);
        } catch (const HubError&) {}
        for (const std::string& record : records) Decode(record);
    }
    return 0;
}
