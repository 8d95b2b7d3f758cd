#pragma once
// A loopback HTTP "server" that answers every connection with bytes the test scripts: truncated
// bodies, slow drips, replies that never come. For the faults a real server never makes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class RawHttpServer {
public:
    struct Step {
        std::string bytes;
        std::chrono::milliseconds pauseAfter{0};
    };

    // Every connection reads the request head, then gets `steps` in order and is closed
    // (`holdOpen`: kept open until the server stops, so the client waits).
    explicit RawHttpServer(std::vector<Step> steps, bool holdOpen = false) : steps_(std::move(steps)), hold_(holdOpen) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~RawHttpServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
        for (auto& t : connections_) t.join();
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int accepted() const { return accepted_.load(); }

    // A reply head with a length that the steps may or may not honour.
    static std::string Head(std::size_t contentLength, const std::string& type = "application/octet-stream") {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(contentLength) +
               "\r\nConnection: close\r\n\r\n";
    }

private:
    void Serve() {
        while (!stop_) {
            int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) break;
            ++accepted_;
            connections_.emplace_back([this, client] { Answer(client); });
        }
    }

    void Answer(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        for (const Step& step : steps_) {
            if (stop_) break;
            if (!step.bytes.empty()) ::send(client, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
            for (auto waited = std::chrono::milliseconds(0); waited < step.pauseAfter && !stop_;
                 waited += std::chrono::milliseconds(10))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        while (hold_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
    }

    std::vector<Step> steps_;
    bool hold_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
    std::vector<std::thread> connections_;
};

}  // namespace testing_support
