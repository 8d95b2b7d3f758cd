/*
 * Drives one client connection through three states: awaiting the handshake, open and closed.
 * Received text collects in a buffer, is cut at each record separator and goes to the handshake
 * reader or the message reader, which passes invocations and completions on to the hub. Outgoing
 * frames all leave through one write function that also restarts the keep-alive interval. Every
 * ending passes through one function that reports the connection to the hub a single time. The
 * object has to be owned by a shared_ptr, because the hub may drop its reference in the middle of
 * a call.
 */
#include "server/HubConnection.h"

#include "engine/core/Log.h"
#include "server/Hub.h"

namespace gameserver {
namespace pj = platform::json;

namespace {

// The values are the "type" numbers on the wire. The enum is unscoped so that they convert to the
// integers used in the switch and in outgoing messages.
enum MessageType {
    Invocation = 1,
    StreamItem = 2,
    Completion = 3,
    StreamInvocation = 4,
    CancelInvocation = 5,
    Ping = 6,
    CloseMessage = 7
};

std::string Frame(const Json& message) {
    std::string text = pj::Dump(message);
    text += kRecordSeparator;
    return text;
}

}  // namespace

HubConnection::HubConnection(Hub& hub, std::string connectionId, HubTimings timings, Clock::time_point now)
    : hub_(hub), id_(std::move(connectionId)), timings_(timings), opened_(now), lastReceived_(now), lastSent_(now) {}

void HubConnection::Receive(std::string_view text, Clock::time_point now) {
    if (state_ == State::Closed) return;
    auto self = shared_from_this();  // a close inside may drop the hub's reference
    lastReceived_ = now;
    pending_.append(text);
    // The tail kept from earlier frames holds no separator: only the new text is searched, so a
    // long message in many small frames costs its length, not its length times the frames.
    std::size_t start = 0;
    // With 10 bytes kept and a frame of 5, the buffer holds 15 and the search begins at 10, while
    // `start` stays 0 so the message includes the kept tail.
    std::size_t searchFrom = pending_.size() - text.size();
    while (state_ != State::Closed) {
        auto end = pending_.find(kRecordSeparator, searchFrom);
        // Continuing that example, a separator at index 12 adds 3 and the fruitless search of the
        // rest adds 2: together the 5 bytes of the frame.
        bytesSearched_ += (end == std::string::npos ? pending_.size() : end + 1) - searchFrom;
        if (end == std::string::npos) break;
        // The view points into `pending_`, so the buffer is left untouched while messages are
        // handled and the consumed part is erased once, after the loop.
        std::string_view message(pending_.data() + start, end - start);
        start = end + 1;
        searchFrom = start;
        // Checked for each message, since one frame may carry the handshake and the first
        // invocations together.
        if (state_ == State::AwaitingHandshake)
            HandleHandshake(message);
        else
            HandleMessage(message);
    }
    if (state_ == State::Closed) {
        pending_.clear();
        return;
    }
    pending_.erase(0, start);
    // A peer that never ends its message must not grow the buffer without end.
    constexpr std::size_t kMaxMessage = 16 * 1024 * 1024;
    // Measured on the unterminated tail, after complete messages were removed; a tail of exactly
    // 16777216 bytes is still accepted.
    if (pending_.size() > kMaxMessage) ProtocolError("a message is longer than 16 MiB");
}

void HubConnection::HandleHandshake(std::string_view message) {
    // The message is consumed but the state stays as it was, so Tick cuts the connection once the
    // handshake time-out has passed.
    if (hub_.handshakeStalled()) return;
    std::string error;
    try {
        Json request = pj::Parse(message);
        std::string protocol;
        int32_t version = 0;
        if (!request.is_object()) throw pj::JsonError("the handshake is not an object");
        pj::Read(request, "protocol", protocol);
        pj::Read(request, "version", version);
        if (protocol != "json")
            error = "The protocol '" + protocol + "' is not supported.";
        else if (version != 1)
            error = "The server does not support version " + std::to_string(version) + " of the 'json' protocol.";
    } catch (const pj::JsonError& e) {
        error = std::string("The handshake could not be read: ") + e.what();
    }
    if (error.empty()) {
        // A forced error applies just to a handshake that would have been accepted; a real error
        // keeps its own text.
        if (auto forced = hub_.handshakeError()) error = *forced;
    }
    if (!error.empty()) {
        Json answer = Json::object();
        answer["error"] = error;
        // Close would send no message in this state, so the error travels in the handshake answer,
        // queued before the socket is told to close.
        Write(Frame(answer));
        Finish();
        if (transport_) transport_->CloseAfterSending();
        return;
    }
    state_ = State::Open;
    // An object without "error" tells the client that the handshake was accepted.
    Write(Frame(Json::object()));
}

void HubConnection::HandleMessage(std::string_view text) {
    // Counted before parsing, so pings and unreadable messages are included; the handshake is not.
    ++messagesReceived_;
    Json message;
    int32_t type = 0;
    try {
        message = pj::Parse(text);
        if (!message.is_object()) throw pj::JsonError("a message is not a JSON object");
        if (!pj::Read(message, "type", type)) throw pj::JsonError("a message has no type");
    } catch (const pj::JsonError& e) {
        ProtocolError(e.what());
        return;
    }
    switch (type) {
        case Invocation:
        case StreamInvocation: {
            std::string target;
            std::optional<std::string> invocationId;
            const Json* arguments = nullptr;
            try {
                if (!pj::Read(message, "target", target) || target.empty())
                    throw pj::JsonError("an invocation has no target");
                std::string id;
                if (pj::Read(message, "invocationId", id)) invocationId = id;
                // Points into the local `message`, so the arguments given to the hub are valid
                // only until that call returns.
                arguments = pj::FindMember(message, "arguments");
                if (!arguments || !arguments->is_array()) throw pj::JsonError("an invocation has no arguments array");
            } catch (const pj::JsonError& e) {
                ProtocolError(e.what());
                return;
            }
            const Json* streams = pj::FindMember(message, "streamIds");
            // A streaming call is refused without ending the connection: it gets an error
            // completion if it has an id and is dropped otherwise. An empty "streamIds" array
            // counts as an ordinary invocation.
            if (type == StreamInvocation || (streams && streams->is_array() && !streams->empty())) {
                if (invocationId) {
                    std::string error = "Streaming is not supported by this server.";
                    SendCompletion(*invocationId, nullptr, &error);
                }
                return;
            }
            hub_.Invoked(*this, target, *arguments, invocationId);
            return;
        }
        case Completion: {
            std::string id;
            std::optional<std::string> error;
            try {
                if (!pj::Read(message, "invocationId", id)) throw pj::JsonError("a completion has no invocationId");
                std::string text;
                if (pj::Read(message, "error", text)) error = text;
            } catch (const pj::JsonError& e) {
                ProtocolError(e.what());
                return;
            }
            const Json* result = pj::FindMember(message, "result");
            // A missing result is passed as null, so the hub cannot tell it from an explicit null.
            hub_.Completed(*this, id, result ? *result : Json(), error);
            return;
        }
        case Ping:
            // No answer is needed: Receive has already restarted the client time-out for this
            // text.
            ++pingsReceived_;
            return;
        case CloseMessage:
            // The client is leaving; its socket close follows.
            Finish();
            if (transport_) transport_->CloseAfterSending();
            return;
        default:
            // Stream items, cancellations and types of newer clients are not used by the game.
            return;
    }
}

void HubConnection::ProtocolError(const std::string& why) {
    engine::Log::Warning("server", "Hub connection " + id_ + " sent a message the server cannot read: " + why);
    Close("The connection sent a message the server cannot read: " + why);
}

void HubConnection::Tick(Clock::time_point now) {
    if (state_ == State::Closed) return;
    auto self = shared_from_this();
    if (state_ == State::AwaitingHandshake) {
        // Measured from the opening, so sending bytes without completing a handshake does not
        // extend the time.
        if (now - opened_ >= timings_.handshakeTimeout) {
            engine::Log::Info("server", "Hub connection " + id_ + " sent no handshake in time");
            Drop();
        }
        return;
    }
    // Any received text restarts this, not just pings. With the default of 30000 ms, a tick 29 s
    // after the last text does nothing and one at 30 s closes.
    if (now - lastReceived_ >= timings_.clientTimeout) {
        Close("The client sent nothing for " +
              std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(timings_.clientTimeout).count()) +
              " ms.");
        return;
    }
    // Any frame sent postpones the ping, so pings fill only quiet periods. A muted write leaves
    // `lastSent_` alone, so the ping stays due on later ticks.
    if (now - lastSent_ >= timings_.keepAlive) SendPing();
}

void HubConnection::SocketClosed() {
    // Cleared first, so that nothing triggered by Finish can write to a socket that has gone.
    transport_ = nullptr;
    Finish();
}

void HubConnection::Finish() {
    if (state_ == State::Closed) return;
    // Set before the hub is told, so a nested call returns at once and the hub hears of the
    // closing only once. The reference below lasts just until this function returns; callers that
    // use members afterwards hold their own.
    state_ = State::Closed;
    auto self = shared_from_this();
    hub_.Closed(*this);
}

void HubConnection::Write(std::string frame) {
    // The frame is discarded, not queued. The state is not checked here, which lets handshake
    // answers through; the Send functions check it themselves.
    if (!transport_ || muted_ || hub_.muted()) return;
    lastSent_ = Clock::now();
    transport_->SendFrame(std::move(frame));
}

void HubConnection::SendInvocation(const std::string& target, const Json& arguments,
                                   const std::optional<std::string>& invocationId) {
    if (state_ != State::Open) return;
    Json message = Json::object();
    message["type"] = Invocation;
    if (invocationId) message["invocationId"] = *invocationId;
    message["target"] = target;
    // Anything but an array is replaced by an empty one, so a lone 5 goes out as [].
    message["arguments"] = arguments.is_array() ? arguments : Json::array();
    Write(Frame(message));
}

void HubConnection::SendCompletion(const std::string& invocationId, const Json* result, const std::string* error) {
    if (state_ != State::Open) return;
    Json message = Json::object();
    message["type"] = Completion;
    message["invocationId"] = invocationId;
    // An error takes precedence over a result; with neither, the completion carries just its type
    // and id.
    if (error)
        message["error"] = *error;
    else if (result)
        message["result"] = *result;
    Write(Frame(message));
}

void HubConnection::SendPing() {
    if (state_ != State::Open) return;
    Json message = Json::object();
    message["type"] = Ping;
    Write(Frame(message));
}

void HubConnection::SendRawFrame(std::string text) {
    if (state_ != State::Open) return;
    // Sent exactly as given: no record separator is added.
    Write(std::move(text));
}

void HubConnection::Close(const std::optional<std::string>& error, bool allowReconnect) {
    if (state_ == State::Closed) return;
    auto self = shared_from_this();
    // Before the handshake is done there is no Close message, and the socket just closes.
    if (state_ == State::Open) {
        Json message = Json::object();
        message["type"] = CloseMessage;
        if (error) message["error"] = *error;
        if (allowReconnect) message["allowReconnect"] = true;
        Write(Frame(message));
    }
    Finish();
    if (transport_) transport_->CloseAfterSending();
}

void HubConnection::Drop() {
    auto self = shared_from_this();
    Finish();
    // Runs even when the state was already Closed, so a socket still sending its last frames can
    // be cut. The pointer is cleared before Abort so that nothing called from there uses it again.
    if (auto* transport = transport_) {
        transport_ = nullptr;
        transport->Abort();
    }
}

}  // namespace gameserver
