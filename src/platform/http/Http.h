#pragma once
// HTTP for the game: a request is a value with explicit states that one HTTP thread (libcurl's
// multi interface) runs; progress and the outcome come back on the main thread through the
// engine's dispatcher. Blocking requests run on the calling thread and always end within their
// time-out. TLS peers are verified, only http and https are spoken, redirects are limited.
//
//   auto request = platform::http::Request::Get(url);
//   request->SetOnComplete([](const platform::http::Request& r) { if (r.ok()) Use(r.body()); });
//   platform::http::Start(request);
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::http {

enum class RequestState {
    Pending,    // made, not started
    Running,    // on the HTTP thread
    Done,       // a reply with a 2xx status arrived whole
    Failed,     // no reply, a status outside 2xx, a time-out, a body over the limit, a file error
    Cancelled,  // Cancel() before the end; never reported as a success
};

const char* ToString(RequestState state);

struct FormPart {
    std::string name;
    std::string data;
    std::optional<std::string> fileName;  // a file part when set
    std::string contentType;              // empty: none declared
};

struct Progress {
    int64_t received = 0;
    int64_t total = 0;   // 0 when the server sent no length
    int percentage = 0;  // 0..100; 0 while the total is unknown
};

struct Limits {
    // The whole exchange, connection included; zero means no limit (the stall guard below still
    // applies).
    std::chrono::milliseconds timeout{0};
    std::chrono::milliseconds connectTimeout{10000};
    // A transfer slower than one byte per second for this long fails ("slow drip").
    std::chrono::seconds stallTimeout{30};
    int maxRedirects = 5;
    // A body held in memory larger than this fails; bodies written to a file have no limit.
    std::size_t maxBodyBytes = 64u * 1024 * 1024;
};

class Request {
public:
    using CompleteHandler = std::function<void(const Request&)>;
    using ProgressHandler = std::function<void(const Progress&)>;

    static std::shared_ptr<Request> Get(std::string url);
    // A "multipart/form-data" POST with the parts in the order given.
    static std::shared_ptr<Request> PostForm(std::string url, std::vector<FormPart> parts);

    // Before Start: where the body goes and what runs when.
    void WriteToFile(std::string path);  // instead of memory; a failed or cancelled transfer removes the file
    void SetLimits(const Limits& limits) { limits_ = limits; }
    void SetOnComplete(CompleteHandler handler) { onComplete_ = std::move(handler); }
    void SetOnProgress(ProgressHandler handler) { onProgress_ = std::move(handler); }

    // Any thread, any time: a running request ends as Cancelled (its completion still runs); a
    // finished one stays as it ended.
    void Cancel();
    bool cancelRequested() const { return cancel_.load(); }

    const std::string& url() const { return url_; }
    RequestState state() const { return state_.load(); }
    bool finished() const;
    bool ok() const { return state() == RequestState::Done; }
    long status() const { return status_; }              // 0 before a reply
    const std::string& body() const { return body_; }    // empty when written to a file
    const std::string& error() const { return error_; }  // why it failed; empty otherwise
    const std::string& contentType() const { return contentType_; }
    int64_t bytesReceived() const { return received_; }
    const Limits& limits() const { return limits_; }

private:
    Request() = default;
    friend class Transfer;
    friend class HttpThread;
    friend std::shared_ptr<Request> Fetch(std::shared_ptr<Request>);
    friend void Start(std::shared_ptr<Request>);

    std::string url_;
    bool post_ = false;
    std::vector<FormPart> parts_;
    std::optional<std::string> filePath_;
    Limits limits_;
    CompleteHandler onComplete_;
    ProgressHandler onProgress_;

    std::atomic<RequestState> state_{RequestState::Pending};
    std::atomic<bool> cancel_{false};
    long status_ = 0;
    std::string body_;
    std::string error_;
    std::string contentType_;
    int64_t received_ = 0;
};

// Hands the request to the HTTP thread (started on first use). Its progress and completion
// handlers run on the main thread, completion exactly once and after the last progress notice.
void Start(std::shared_ptr<Request> request);

// Runs the request on the calling thread and returns it finished; handlers are not called. A
// limits.timeout of zero is replaced by kBlockingTimeout, so a blocking call always ends.
std::shared_ptr<Request> Fetch(std::shared_ptr<Request> request);
constexpr std::chrono::milliseconds kBlockingTimeout{15000};

// Requests on the HTTP thread now (tests and benchmarks).
std::size_t RunningCount();
// Cancels everything, stops the HTTP thread and drops undelivered completions (tests).
void ResetForTests();

}  // namespace platform::http
