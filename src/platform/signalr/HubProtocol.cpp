/*
 * Translates between the hub protocol's JSON text and the structures the connection works with.
 * Received text first passes through RecordReader, which cuts it into records at the separator; a
 * whole record then goes to DecodeHandshakeAnswer or DecodeMessage. Those decoders throw HubError
 * on malformed input, while CompletionIdOf returns nothing instead. In the other direction the
 * message encoders return text that already ends in the separator, ready to send. The negotiate
 * reply and Base64 are handled by separate functions, and only RecordReader keeps state between
 * calls.
 */
#include "platform/signalr/HubProtocol.h"

#include <array>

namespace platform::signalr {
namespace {

// Turns a JsonError into a HubError that names the input through `what`, so callers see one
// exception type for text that does not parse and for JSON that is not an object.
Json ParseObject(std::string_view text, std::string_view what) {
    Json value;
    try {
        value = platform::json::Parse(text);
    } catch (const platform::json::JsonError& e) {
        throw HubError(std::string(what) + " is not valid JSON: " + e.what());
    }
    if (!value.is_object()) throw HubError(std::string(what) + " is not a JSON object");
    return value;
}

// The protocol's member names are fixed camelCase, so members are matched exactly here.
const Json* Member(const Json& object, const char* name) {
    // The result points into object, so it must not be used after that object is gone or changed.
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// An absent member and an explicit null both give nullopt; a value of another type throws.
std::optional<std::string> OptionalString(const Json& object, const char* name) {
    const Json* value = Member(object, name);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) throw HubError(std::string("member '") + name + "' is not a string");
    return value->get<std::string>();
}

// Null counts as missing, while an empty string is accepted.
std::string RequiredString(const Json& object, const char* name) {
    auto value = OptionalString(object, name);
    if (!value) throw HubError(std::string("member '") + name + "' is missing");
    return *value;
}

std::string Frame(const Json& message) {
    std::string text = platform::json::Dump(message);
    text.push_back(kRecordSeparator);
    return text;
}

}  // namespace

// Input may be split anywhere. Writing the separator as |, feeding "ab|cd" yields "ab" and keeps
// "cd" in tail_; feeding "e|" next yields "cde". Two separators in a row yield an empty record.
void RecordReader::Feed(std::string_view data, std::vector<std::string>& out) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = data.find(kRecordSeparator, start);
        if (end == std::string_view::npos) break;
        if (tail_.empty()) {
            out.emplace_back(data.substr(start, end - start));
        } else {
            tail_.append(data.substr(start, end - start));
            out.push_back(std::move(tail_));
            // A moved-from string has unspecified content, so it is emptied before it is used
            // again.
            tail_.clear();
        }
        start = end + 1;
    }
    // If the data ended with a separator, start equals its size, which substr accepts and answers
    // with an empty view.
    std::string_view rest = data.substr(start);
    // Measures the unfinished remainder; exactly maxRecordSize_ bytes still pass. Records
    // completed earlier in this call are already in out when the exception leaves.
    if (tail_.size() + rest.size() > maxRecordSize_) {
        tail_.clear();
        throw HubError("a hub message grew past " + std::to_string(maxRecordSize_) + " bytes without its end");
    }
    tail_.append(rest);
}

// Checks the members each known type requires and copies them out of the parsed object. A type
// without a case below is not an error: the message comes back with its number and otherwise
// default fields.
HubMessage DecodeMessage(std::string_view record) {
    Json object = ParseObject(record, "hub message");
    const Json* type = Member(object, "type");
    if (!type || !type->is_number_integer()) throw HubError("hub message has no numeric 'type'");
    HubMessage message;
    int64_t raw = type->get<int64_t>();
    // Tested on the 64-bit value, before the cast to int could change it. A type of 0 or 100001
    // gives a message of type 0 with nothing else decoded.
    if (raw < 1 || raw > 100000) {
        message.type = 0;
        return message;
    }
    message.type = static_cast<int>(raw);
    switch (static_cast<MessageType>(message.type)) {
        case MessageType::Invocation:
        case MessageType::StreamInvocation: {
            // A plain invocation may lack an id; a stream invocation may not.
            message.invocationId = OptionalString(object, "invocationId");
            if (message.type == int(MessageType::StreamInvocation) && !message.invocationId)
                throw HubError("stream invocation without 'invocationId'");
            message.target = RequiredString(object, "target");
            const Json* arguments = Member(object, "arguments");
            if (!arguments || !arguments->is_array()) throw HubError("invocation without an 'arguments' array");
            message.arguments = *arguments;
            break;
        }
        case MessageType::Completion: {
            message.invocationId = RequiredString(object, "invocationId");
            message.error = OptionalString(object, "error");
            const Json* result = Member(object, "result");
            // Presence decides, not the value: "result":null sets hasResult with a null result,
            // unlike a completion without the member. A null error counts as absent and may
            // accompany a result.
            if (result) {
                if (message.error) throw HubError("completion carries both 'result' and 'error'");
                message.hasResult = true;
                message.result = *result;
            }
            break;
        }
        case MessageType::StreamItem: {
            message.invocationId = RequiredString(object, "invocationId");
            if (const Json* item = Member(object, "item")) message.result = *item;
            break;
        }
        case MessageType::CancelInvocation:
            message.invocationId = RequiredString(object, "invocationId");
            break;
        case MessageType::Ping:
            break;
        case MessageType::Close: {
            message.error = OptionalString(object, "error");
            const Json* allow = Member(object, "allowReconnect");
            if (allow && !allow->is_null()) {
                if (!allow->is_boolean()) throw HubError("member 'allowReconnect' is not a boolean");
                message.allowReconnect = allow->get<bool>();
            }
            break;
        }
    }
    return message;
}

// Reads just enough of a record to tell which call it completes, and gives nullopt for anything
// else. It still finds the id where DecodeMessage throws, for instance when a completion carries
// both a result and an error.
std::optional<std::string> CompletionIdOf(std::string_view record) {
    Json object;
    try {
        object = platform::json::Parse(record);
    } catch (const platform::json::JsonError&) {
        return std::nullopt;
    }
    if (!object.is_object()) return std::nullopt;
    const Json* type = Member(object, "type");
    const Json* id = Member(object, "invocationId");
    if (!type || !type->is_number_integer() || type->get<int64_t>() != int64_t(MessageType::Completion))
        return std::nullopt;
    if (!id || !id->is_string()) return std::nullopt;
    return id->get<std::string>();
}

// Returns nullopt when the server accepted the handshake, so {} means success. An error member
// gives its text, and even an empty text counts as a refusal.
std::optional<std::string> DecodeHandshakeAnswer(std::string_view record) {
    Json object = ParseObject(record, "handshake answer");
    if (Member(object, "type")) throw HubError("expected a handshake answer but received a hub message");
    auto error = OptionalString(object, "error");
    if (error) return error;
    return std::nullopt;
}

std::string EncodeHandshakeRequest() {
    Json message = Json::object();
    message["protocol"] = "json";
    message["version"] = 1;
    return Frame(message);
}

std::string EncodeInvocation(std::string_view invocationId, std::string_view target, const Json& arguments) {
    Json message = Json::object();
    message["type"] = int(MessageType::Invocation);
    message["invocationId"] = std::string(invocationId);
    message["target"] = std::string(target);
    // DecodeMessage rejects invocations without an array, so the encoder always writes one: null,
    // or any single value, becomes [].
    message["arguments"] = arguments.is_array() ? arguments : Json::array();
    return Frame(message);
}

std::string EncodePing() { return std::string("{\"type\":6}") + kRecordSeparator; }

std::string EncodeClose() { return std::string("{\"type\":7}") + kRecordSeparator; }

// An error takes precedence over a result, so the two are not written together, which
// DecodeMessage would reject. With both pointers null the completion has neither member, meaning a
// call without a result.
std::string EncodeCompletion(std::string_view invocationId, const Json* result, const std::string* error) {
    Json message = Json::object();
    message["type"] = int(MessageType::Completion);
    message["invocationId"] = std::string(invocationId);
    if (error)
        message["error"] = *error;
    else if (result)
        message["result"] = *result;
    return Frame(message);
}

// The order of the checks matters: an incompatible protocol and a reported error come first, then
// a redirect, which names no connection and so must return before the token is required.
NegotiateReply DecodeNegotiateReply(std::string_view body) {
    Json object = ParseObject(body, "negotiate reply");
    if (platform::json::FindMember(object, "ProtocolVersion"))
        throw HubError(
            "the server speaks the older, incompatible hub protocol (its negotiate reply has 'ProtocolVersion')");
    if (auto error = OptionalString(object, "error")) throw HubError("negotiation failed: " + *error);

    NegotiateReply reply;
    if (auto url = OptionalString(object, "url")) {
        reply.redirectUrl = *url;
        reply.accessToken = OptionalString(object, "accessToken").value_or("");
        return reply;
    }
    if (const Json* version = Member(object, "negotiateVersion")) {
        if (!version->is_number_integer()) throw HubError("member 'negotiateVersion' is not an integer");
        reply.version = static_cast<int>(version->get<int64_t>());
    }
    reply.connectionId = OptionalString(object, "connectionId").value_or("");
    reply.connectionToken = OptionalString(object, "connectionToken").value_or("");
    // Under version 0 the connection id serves as the token, even if a token was sent: id "a" and
    // token "b" give "a". Later versions fall back to the id only if the token is empty.
    if (reply.version == 0 || reply.connectionToken.empty()) reply.connectionToken = reply.connectionId;
    if (reply.connectionToken.empty()) throw HubError("negotiate reply names no connection");

    if (const Json* transports = Member(object, "availableTransports"); transports && transports->is_array()) {
        for (const Json& t : *transports) {
            if (!t.is_object()) continue;
            auto name = OptionalString(t, "transport");
            const Json* formats = Member(t, "transferFormats");
            // An entry without a transport name compares unequal and is skipped. Names and formats
            // must match exactly, including case.
            if (name != "WebSockets" || !formats || !formats->is_array()) continue;
            for (const Json& f : *formats)
                if (f.is_string() && f.get<std::string>() == "Text") reply.webSocketsText = true;
        }
    }
    return reply;
}

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

// Strict decoding: whitespace and missing padding are rejected, and empty text gives an empty
// vector.
std::vector<uint8_t> DecodeBase64(std::string_view text) {
    std::array<int, 256> table;
    table.fill(-1);
    // The unsigned char index keeps characters above 127 from becoming negative. Entries left at
    // -1 mark characters outside the alphabet.
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64[i])] = i;
    if (text.size() % 4 != 0) throw HubError("Base64 text has a length that is not a multiple of 4");
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            // Padding is accepted only in the last two places of the last group. Once one = has
            // been seen, pad > 0 rejects any other character, so "QQ==" passes and "QQ=A" fails.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad > 0 || (v[k] = table[static_cast<unsigned char>(c)]) < 0) {
                throw HubError("Base64 text holds an invalid character");
            }
        }
        // Four 6-bit values make 24 bits, that is three bytes, less one for each =. "TWE=" gives
        // 19, 22, 4 and 0, so n is 0x4D6100 and the bytes 4D and 61 come out.
        uint32_t n = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
        out.push_back(uint8_t(n >> 16));
        if (pad < 2) out.push_back(uint8_t(n >> 8));
        if (pad < 1) out.push_back(uint8_t(n));
    }
    return out;
}

std::string EncodeBase64(const std::vector<uint8_t>& bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give 6 / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Missing bytes at the end stay zero in n, and = replaces the characters that would hold
        // only such bits. The single byte 4D gives the values 19 and 16, hence "TQ==".
        uint32_t n = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= bytes[i + 2];
        out.push_back(kBase64[(n >> 18) & 63]);
        out.push_back(kBase64[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kBase64[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kBase64[n & 63] : '=');
    }
    return out;
}

}  // namespace platform::signalr
