// The hub client checks the server's certificate and host name on https addresses. A tiny TLS
// server inside the test answers the negotiate request with an error of its own, which proves the
// request got through TLS; certificates come from tests/fixtures/net (make_certs.sh).
#include <utility>  // before Asio

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <atomic>
#include <thread>

#include "TestSupport.h"
#include "platform/signalr/HubConnection.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using platform::signalr::HubConnection;
using platform::signalr::HubConnectionOptions;

namespace {

class TlsNegotiateServer {
public:
    explicit TlsNegotiateServer(const std::string& certName) : context_(ssl::context::tls_server) {
        context_.use_certificate_chain_file(testing_support::FixturePath("net/" + certName + ".pem"));
        context_.use_private_key_file(testing_support::FixturePath("net/" + certName + ".key"), ssl::context::pem);
        acceptor_.open(tcp::v4());
        acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        thread_ = std::thread([this] { Serve(); });
    }
    ~TlsNegotiateServer() {
        // A blocking accept does not notice a close from another thread: wake it with a connection.
        stopping_ = true;
        boost::system::error_code ec;
        asio::io_context io;
        tcp::socket wake(io);
        wake.connect({asio::ip::make_address("127.0.0.1"), port_}, ec);
        thread_.join();
        acceptor_.close(ec);
    }
    uint16_t port() const { return port_; }
    int answered() const { return answered_; }

private:
    void Serve() {
        while (!stopping_) {
            boost::system::error_code ec;
            tcp::socket socket(io_);
            acceptor_.accept(socket, ec);
            if (ec || stopping_) return;
            beast::ssl_stream<tcp::socket> stream(std::move(socket), context_);
            stream.handshake(ssl::stream_base::server, ec);
            if (ec) continue;  // the client refused our certificate
            beast::flat_buffer buffer;
            http::request<http::string_body> request;
            http::read(stream, buffer, request, ec);
            if (ec) continue;
            http::response<http::string_body> response{http::status::ok, 11};
            response.set(http::field::content_type, "application/json");
            response.body() = R"({"error":"reached over TLS"})";
            response.prepare_payload();
            ++answered_;  // before the answer leaves, so the client never sees it uncounted
            http::write(stream, response, ec);
            stream.shutdown(ec);
        }
    }

    asio::io_context io_;
    ssl::context context_;
    tcp::acceptor acceptor_{io_};
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

std::string StartError(HubConnection& c) {
    try {
        c.Start().get();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class HubTlsTest : public testing_support::EngineTest {};

TEST_F(HubTlsTest, OnlyATrustedCertificateForTheHostGetsTheRequest) {
    struct Case {
        const char* cert;
        const char* host;
        bool trustOurAuthority;
        bool reached;
    };
    const Case cases[] = {
        {"localhost", "localhost", true, true},   {"localhost", "127.0.0.1", true, true},
        {"otherhost", "localhost", true, false},   // signed by our authority, for another name
        {"untrusted", "localhost", true, false},   // self-signed
        {"localhost", "localhost", false, false},  // the system does not know our authority
    };
    for (const Case& test : cases) {
        TlsNegotiateServer server(test.cert);
        HubConnectionOptions options;
        if (test.trustOurAuthority) options.extraCaFile = testing_support::FixturePath("net/ca.pem");
        HubConnection client("https://" + std::string(test.host) + ":" + std::to_string(server.port()) + "/GameHub",
                             options);
        std::string error = StartError(client);
        std::string label = std::string(test.cert) + " as " + test.host;
        if (test.reached) {
            EXPECT_NE(error.find("reached over TLS"), std::string::npos) << label << ": " << error;
            EXPECT_EQ(server.answered(), 1) << label;
        } else {
            EXPECT_NE(error.find("TLS with"), std::string::npos) << label << ": " << error;
            EXPECT_EQ(server.answered(), 0) << label;
        }
    }
}

}  // namespace
