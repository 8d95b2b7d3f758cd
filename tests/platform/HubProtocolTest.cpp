/*
 * Checks the hub client's protocol pieces one by one, without opening a socket. They follow the
 * course of a connection: a URL gives the negotiate target, the reply gives a token for the socket
 * target, and after the handshake, records closed by a separator carry messages whose arguments
 * become C++ values. Malformed protocol text is expected to throw HubError, while an argument of
 * the wrong type throws JsonError. The tests share just the separator string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/signalr/HubArguments.h"
#include "platform/signalr/HubProtocol.h"
#include "platform/signalr/HubUrl.h"

using namespace platform::signalr;

namespace {
// Held as a string so that it can be joined to literals with +.
const std::string RS(1, kRecordSeparator);
}

TEST(HubRecordReader, JoinsSplitRecordsAndSplitsBatchedOnes) {
    std::string stream = "{\"type\":6}" + RS + "{\"type\":1,\"target\":\"A\",\"arguments\":[1]}" + RS + "{}" + RS;
    // Every way of cutting the stream in two, and byte by byte, gives the same three records.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        RecordReader reader;
        std::vector<std::string> records;
        reader.Feed(std::string_view(stream).substr(0, cut), records);
        reader.Feed(std::string_view(stream).substr(cut), records);
        ASSERT_EQ(records.size(), 3u) << "cut at " << cut;
        EXPECT_EQ(records[2], "{}");
        // The stream ends in a separator, so nothing may be left waiting.
        EXPECT_EQ(reader.pendingBytes(), 0u);
    }
    RecordReader reader;
    std::vector<std::string> records;
    // The view points at the loop variable and is good for this call only, so the reader has to
    // keep its own copy of an unfinished record.
    for (char c : stream) reader.Feed(std::string_view(&c, 1), records);
    EXPECT_EQ(records.size(), 3u);
}

TEST(HubRecordReader, RefusesAnEndlessRecordAndRecovers) {
    RecordReader reader(16);
    std::vector<std::string> records;
    // Twenty bytes without a separator pass the limit of 16. The error comes at once, without
    // waiting for the record to end.
    EXPECT_THROW(reader.Feed(std::string(20, 'x'), records), HubError);
    // The refused bytes are dropped. If they stayed, the "{}" fed next would be glued to them and
    // refused as well.
    EXPECT_EQ(reader.pendingBytes(), 0u);
    reader.Feed("{}" + RS, records);
    EXPECT_EQ(records.size(), 1u);
}

TEST(HubMessages, DecodeWhatTheServerSends) {
    HubMessage invocation = DecodeMessage(R"({"type":1,"target":"OnOnlineChange","arguments":[12],"headers":{}})");
    EXPECT_EQ(invocation.type, 1);
    // Without an id the server expects no completion for this call.
    EXPECT_FALSE(invocation.invocationId);
    EXPECT_EQ(invocation.target, "OnOnlineChange");
    EXPECT_EQ(invocation.arguments, Json::array({12}));

    HubMessage result = DecodeMessage(R"({"type":3,"invocationId":"4","result":null})");
    // hasResult tells a result that is null from a completion without any result, as in the third
    // message below. The value alone could not.
    EXPECT_TRUE(result.hasResult);
    EXPECT_TRUE(result.result.is_null());
    HubMessage error = DecodeMessage(R"({"type":3,"invocationId":"5","error":"nope"})");
    EXPECT_EQ(error.error, "nope");
    EXPECT_FALSE(error.hasResult);
    HubMessage empty = DecodeMessage(R"({"type":3,"invocationId":"6"})");
    EXPECT_FALSE(empty.hasResult);
    EXPECT_FALSE(empty.error);

    HubMessage close = DecodeMessage(R"({"type":7,"error":"bye","allowReconnect":true})");
    EXPECT_EQ(close.error, "bye");
    EXPECT_TRUE(close.allowReconnect);
    // An unknown type is passed on with its number, leaving the caller to decide, so a new kind of
    // message does not break the connection.
    EXPECT_EQ(DecodeMessage(R"({"type":42,"whatever":[]})").type, 42);
}

TEST(HubMessages, MalformedRecordsAreErrorsNotCrashes) {
    // The rows range from text that is no JSON object, through missing or wrongly typed members,
    // to a completion with both a result and an error. Type 4 is refused here although the unknown
    // type 42 passes above.
    const char* cases[] = {
        "",
        "not json",
        "[1]",
        "{}",
        R"({"type":"1"})",
        R"({"type":1,"arguments":[]})",
        R"({"type":1,"target":"A"})",
        R"({"type":1,"target":"A","arguments":{}})",
        R"({"type":1,"target":5,"arguments":[]})",
        R"({"type":3})",
        R"({"type":3,"invocationId":1})",
        R"({"type":3,"invocationId":"1","result":1,"error":"both"})",
        R"({"type":7,"allowReconnect":"yes"})",
        R"({"type":4,"target":"A","arguments":[]})",
    };
    for (const char* text : cases) EXPECT_THROW(DecodeMessage(text), HubError) << text;
}

TEST(HubMessages, EncodeWhatTheClientSends) {
    // The comparisons are on exact text, so member order counts, and each message has to end in
    // the separator.
    EXPECT_EQ(EncodeHandshakeRequest(), R"({"protocol":"json","version":1})" + RS);
    EXPECT_EQ(EncodeInvocation("7", "JoinLobby", Json::array({7, "nick"})),
              R"({"type":1,"invocationId":"7","target":"JoinLobby","arguments":[7,"nick"]})" + RS);
    EXPECT_EQ(EncodePing(), R"({"type":6})" + RS);
    EXPECT_EQ(EncodeClose(), R"({"type":7})" + RS);
    // A default Json is null. The pointer to it asks for a result of null to be written, while the
    // null pointer after it leaves the error out.
    Json none;
    EXPECT_EQ(EncodeCompletion("1", &none, nullptr), R"({"type":3,"invocationId":"1","result":null})" + RS);
}

TEST(HubHandshake, AcceptsRefusesAndRejectsMessages) {
    // An empty answer means the server accepted; a refusal comes back as its text. Only a record
    // that is no handshake answer throws.
    EXPECT_FALSE(DecodeHandshakeAnswer("{}"));
    EXPECT_EQ(DecodeHandshakeAnswer(R"({"error":"Requested protocol 'x' is not available."})"),
              "Requested protocol 'x' is not available.");
    EXPECT_THROW(DecodeHandshakeAnswer(R"({"type":6})"), HubError);
    EXPECT_THROW(DecodeHandshakeAnswer("{"), HubError);
}

TEST(HubNegotiate, ReadsVersionsRedirectsAndRefusals) {
    auto v1 = DecodeNegotiateReply(
        R"({"connectionId":"pub","connectionToken":"secret","negotiateVersion":1,"availableTransports":[{"transport":"WebSockets","transferFormats":["Text","Binary"]}]})");
    EXPECT_EQ(v1.version, 1);
    EXPECT_EQ(v1.connectionToken, "secret");
    EXPECT_TRUE(v1.webSocketsText);

    // Without negotiateVersion the reply counts as version 0, and the connection id serves as the
    // token. Text is offered for LongPolling only, which must not be credited to WebSockets.
    auto v0 = DecodeNegotiateReply(
        R"({"connectionId":"pub","availableTransports":[{"transport":"WebSockets","transferFormats":["Binary"]},{"transport":"LongPolling","transferFormats":["Text"]}]})");
    EXPECT_EQ(v0.version, 0);
    EXPECT_EQ(v0.connectionToken, "pub");
    EXPECT_FALSE(v0.webSocketsText);

    // A redirect needs no connection id or transports, since these come from the next server.
    auto redirect = DecodeNegotiateReply(R"({"url":"https://elsewhere/GameHub","accessToken":"tok"})");
    EXPECT_EQ(redirect.redirectUrl, "https://elsewhere/GameHub");
    EXPECT_EQ(redirect.accessToken, "tok");

    EXPECT_THROW(DecodeNegotiateReply(R"({"error":"go away"})"), HubError);
    // The capitalised "Url" must not be taken for a redirect.
    EXPECT_THROW(DecodeNegotiateReply(R"({"Url":"/signalr","ProtocolVersion":"1.5"})"), HubError);
    EXPECT_THROW(DecodeNegotiateReply(R"({"negotiateVersion":1})"), HubError);
    EXPECT_THROW(DecodeNegotiateReply("<html>"), HubError);
}

TEST(HubUrls, BuildNegotiateAndSocketTargets) {
    HubUrl plain = ParseHubUrl("http://127.0.0.1:5000/GameHub");
    EXPECT_FALSE(plain.secure);
    EXPECT_EQ(plain.port, "5000");
    EXPECT_EQ(NegotiateTarget(plain), "/GameHub/negotiate?negotiateVersion=1");
    // The token is percent-encoded, as a bare '+' in a query is commonly read as a space: '+'
    // becomes %2B, '/' %2F and '=' %3D.
    EXPECT_EQ(SocketTarget(plain, "a+b/c="), "/GameHub?id=a%2Bb%2Fc%3D");

    // Scheme and host are lower-cased but the path keeps its case. The port defaults to 443 and is
    // then left out of the host header.
    HubUrl query = ParseHubUrl("HTTPS://Game.Example/GameHub?x=1");
    EXPECT_TRUE(query.secure);
    EXPECT_EQ(query.host, "game.example");
    EXPECT_EQ(query.port, "443");
    EXPECT_EQ(query.hostHeader(), "game.example");
    // "/negotiate" goes between the path and the query, not at the end of the URL.
    EXPECT_EQ(NegotiateTarget(query), "/GameHub/negotiate?x=1&negotiateVersion=1");
    EXPECT_EQ(SocketTarget(query, "t"), "/GameHub?x=1&id=t");

    // The brackets stay in the header, or the colon before the port could not be told from those
    // of the address.
    EXPECT_EQ(ParseHubUrl("ws://[::1]:81/h").hostHeader(), "[::1]:81");
    // In turn: an unsupported scheme, no scheme, an empty host, a port above 65535 and a port with
    // a letter in it.
    for (const char* bad : {"ftp://x/h", "no-scheme", "http:///h", "http://x:99999/h", "http://x:8a/h"})
        EXPECT_THROW(ParseHubUrl(bad), HubError) << bad;
}

TEST(HubUrls, KnowsLoopbackHosts) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "LOCALHOST", "::1"})
        EXPECT_TRUE(IsLoopbackHost(host)) << host;
    // The second host begins like a loopback address but is an ordinary domain name, so a check of
    // the beginning is not enough.
    for (const char* host : {"128.0.0.1", "127.0.0.1.example.com", "example.com", "10.0.0.1", "127.0.0"})
        EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

TEST(HubArguments, DecodeTypedValues) {
    EXPECT_EQ(DecodeArgument<int>(Json(7), "a"), 7);
    EXPECT_FLOAT_EQ(DecodeArgument<float>(Json(1.5), "a"), 1.5f);
    EXPECT_EQ(DecodeArgument<std::string>(Json(nullptr), "a"), "");
    // Bytes travel as Base64 text, unlike other vectors, which travel as arrays.
    EXPECT_EQ(DecodeArgument<std::vector<uint8_t>>(Json("aGk="), "a"), (std::vector<uint8_t>{'h', 'i'}));
    EXPECT_EQ(DecodeArgument<std::vector<int>>(Json::array({1, 2}), "a"), (std::vector<int>{1, 2}));
    EXPECT_THROW(DecodeArgument<int>(Json("7"), "a"), platform::json::JsonError);
    // 2^40 does not fit an int; cut to 32 bits it would silently become 0.
    EXPECT_THROW(DecodeArgument<int>(Json(int64_t(1) << 40), "a"), platform::json::JsonError);
    EXPECT_THROW(DecodeArgument<bool>(Json(1), "a"), platform::json::JsonError);
}

TEST(HubArguments, Base64RoundTripsAndRefusesJunk) {
    for (std::size_t n = 0; n < 8; ++n) {
        std::vector<uint8_t> bytes;
        // The lengths 0 to 7 cover each remainder of division by 3. The seventh byte is 256, which
        // wraps to 0, so high and zero bytes both occur.
        for (std::size_t i = 0; i < n; ++i) bytes.push_back(uint8_t(250 + i));
        EXPECT_EQ(DecodeBase64(EncodeBase64(bytes)), bytes);
    }
    for (const char* bad : {"a", "ab=c", "a===", "ab!c", "=abc"}) EXPECT_THROW(DecodeBase64(bad), HubError) << bad;
}
