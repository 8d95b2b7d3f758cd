#pragma once
// The hub protocol's JSON encoding, without any transport: splitting received text into records,
// decoding records into messages, and writing the messages the client sends. Everything here is
// pure so it can be fed arbitrary bytes (see fuzz/signalr_frames.cpp).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/Json.h"

namespace platform::signalr {

using Json = platform::json::Json;

// Every failure the hub client reports: refused negotiation, a broken socket, a server error in a
// completion, a call on a connection that is not active.
class HubError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr char kRecordSeparator = '\x1e';

enum class MessageType : int {
    Invocation = 1,
    StreamItem = 2,
    Completion = 3,
    StreamInvocation = 4,
    CancelInvocation = 5,
    Ping = 6,
    Close = 7,
};

struct HubMessage {
    int type = 0;  // a MessageType, or a number this client does not know
    std::optional<std::string> invocationId;
    std::string target;
    Json arguments = Json::array();
    bool hasResult = false;
    Json result;
    std::optional<std::string> error;
    bool allowReconnect = false;
};

// Collects frame text and hands out whole records: one frame may hold several, one record may be
// spread over several frames. A tail that grows past `maxRecordSize` without a separator is a
// protocol error (the peer is not speaking the protocol, and memory must stay bounded).
class RecordReader {
public:
    explicit RecordReader(std::size_t maxRecordSize = 32u << 20) : maxRecordSize_(maxRecordSize) {}

    // Appends `data` and moves every completed record into `out`. Throws HubError when the
    // unterminated tail is too long; the reader is then empty again.
    void Feed(std::string_view data, std::vector<std::string>& out);
    std::size_t pendingBytes() const { return tail_.size(); }
    void Clear() { tail_.clear(); }

private:
    std::string tail_;
    std::size_t maxRecordSize_;
};

// Decodes one record (without its separator). Throws HubError naming what is wrong; a record of an
// unknown type decodes with only `type` set, so the caller can skip it.
HubMessage DecodeMessage(std::string_view record);

// The invocation id of a record that is a completion whose id is a string, even when the rest of
// it cannot be decoded: the client then fails that one call instead of leaving it waiting.
std::optional<std::string> CompletionIdOf(std::string_view record);

// The server's answer to the handshake: empty when it accepted, else the reason for refusing.
// Throws HubError when the record is not a handshake answer at all.
std::optional<std::string> DecodeHandshakeAnswer(std::string_view record);

// What the client writes; each result already ends with the record separator.
std::string EncodeHandshakeRequest();
std::string EncodeInvocation(std::string_view invocationId, std::string_view target, const Json& arguments);
std::string EncodePing();
std::string EncodeClose();
std::string EncodeCompletion(std::string_view invocationId, const Json* result, const std::string* error);

// The reply to "negotiate".
struct NegotiateReply {
    int version = 0;
    std::string connectionId;
    std::string connectionToken;  // the id the socket connects with; equals connectionId for version 0
    std::string redirectUrl;      // non-empty: negotiate again there
    std::string accessToken;      // goes with a redirect
    bool webSocketsText = false;  // the server offers WebSockets with text frames
};

// Throws HubError for a reply with "error", a reply of the older server family that answers
// with "ProtocolVersion", or one that is not a JSON object.
NegotiateReply DecodeNegotiateReply(std::string_view body);

// Base64 as hub arguments carry byte arrays. Throws HubError on malformed text.
std::vector<uint8_t> DecodeBase64(std::string_view text);
std::string EncodeBase64(const std::vector<uint8_t>& bytes);

}  // namespace platform::signalr
