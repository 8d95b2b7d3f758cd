/*
 * Runs HTTP requests with libcurl, either on one background thread or blocking on the caller's.
 * Start queues a request for the thread's loop, which wraps it in a Transfer, drives it on a multi
 * handle, stores the outcome in the request and enqueues the completion callback on the engine's
 * dispatcher. Fetch uses the same Transfer steps on its own thread and calls neither callback.
 * Cancelling only sets a flag on the request, which the loop and curl's callbacks check.
 */
#include "platform/http/Http.h"

#include <curl/curl.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <thread>

#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"

namespace platform::http {

const char* ToString(RequestState state) {
    switch (state) {
        case RequestState::Pending:
            return "Pending";
        case RequestState::Running:
            return "Running";
        case RequestState::Done:
            return "Done";
        case RequestState::Failed:
            return "Failed";
        case RequestState::Cancelled:
            return "Cancelled";
    }
    return "?";
}

std::shared_ptr<Request> Request::Get(std::string url) {
    std::shared_ptr<Request> r(new Request());
    r->url_ = std::move(url);
    return r;
}

std::shared_ptr<Request> Request::PostForm(std::string url, std::vector<FormPart> parts) {
    std::shared_ptr<Request> r(new Request());
    r->url_ = std::move(url);
    r->post_ = true;
    r->parts_ = std::move(parts);
    return r;
}

void Request::WriteToFile(std::string path) { filePath_ = std::move(path); }

bool Request::finished() const {
    RequestState s = state();
    return s == RequestState::Done || s == RequestState::Failed || s == RequestState::Cancelled;
}

namespace {

void GlobalInit() {
    // curl's global setup has to come before its other calls and should happen once, while Add and
    // Fetch may get here from different threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The shortest gap between two progress notices, except for those that report the end of the body.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

}  // namespace

// One easy handle and what it has received so far. Lives on the thread that runs it.
class Transfer {
public:
    explicit Transfer(std::shared_ptr<Request> request) : request_(std::move(request)) {}
    // curl wants an easy handle taken off its multi handle before cleanup; Run does that before it
    // lets a Transfer go.
    ~Transfer() {
        if (mime_) curl_mime_free(mime_);
        if (easy_) curl_easy_cleanup(easy_);
        if (file_) std::fclose(file_);
    }

    // False when it could not even be set up; the request is then finished as Failed.
    bool Setup(bool withProgressNotices) {
        Request& r = *request_;
        notices_ = withProgressNotices && r.onProgress_;
        easy_ = curl_easy_init();
        if (!easy_) return Fail("cannot make a transfer");
        if (r.filePath_) {
            // Opening empties an existing file before any byte arrives, and Finish removes it
            // unless the request ends as Done.
            file_ = std::fopen(r.filePath_->c_str(), "wb");
            if (!file_) return Fail("cannot write " + *r.filePath_);
        }
        curl_easy_setopt(easy_, CURLOPT_URL, r.url_.c_str());
        // Lets Run get from a finished easy handle back to its Transfer.
        curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
        // Keeps curl from using signals for timeouts, which does not work in a process with
        // several threads.
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, static_cast<long>(r.limits_.maxRedirects));
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.limits_.connectTimeout.count()));
        // With zero or less the option stays unset, and curl then puts no limit on the total time.
        if (r.limits_.timeout.count() > 0)
            curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(r.limits_.timeout.count()));
        if (r.limits_.stallTimeout.count() > 0) {
            // Ends a transfer that stays below 1 byte a second for the given time. curl takes that
            // time in seconds, unlike the millisecond timeouts above.
            curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(r.limits_.stallTimeout.count()));
        }
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        // curl calls the progress function only when this is switched off. OnProgress also carries
        // the cancel check for times when no body data arrives.
        curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
        curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
        if (r.post_) {
            mime_ = curl_mime_init(easy_);
            for (const FormPart& part : r.parts_) {
                curl_mimepart* p = curl_mime_addpart(mime_);
                curl_mime_name(p, part.name.c_str());
                // The size is passed explicitly, so a part may hold NUL bytes.
                curl_mime_data(p, part.data.data(), part.data.size());
                if (part.fileName) curl_mime_filename(p, part.fileName->c_str());
                if (!part.contentType.empty()) curl_mime_type(p, part.contentType.c_str());
            }
            curl_easy_setopt(easy_, CURLOPT_MIMEPOST, mime_);
        }
        // Start has already set this for queued requests; for Fetch the change happens here.
        r.state_ = RequestState::Running;
        return true;
    }

    CURL* easy() const { return easy_; }
    const std::shared_ptr<Request>& request() const { return request_; }

    // Fills in the outcome after curl is done with the handle.
    void Finish(CURLcode code) {
        Request& r = *request_;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &r.status_);
        char* type = nullptr;
        if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) r.contentType_ = type;
        r.received_ = received_;
        if (file_) {
            // fwrite may only have filled the buffer, so a full disk can first show up at this
            // flush. An earlier curl error is kept as the cause.
            if (std::fflush(file_) != 0 && code == CURLE_OK) fileError_ = "cannot write " + *r.filePath_;
            std::fclose(file_);
            file_ = nullptr;
        }
        // The most specific cause wins. When OnBody refuses data, curl reports just a write error,
        // so the cancel flag and the texts saved by OnBody are looked at before curl's code, and
        // the HTTP status comes last.
        if (r.cancel_.load()) {
            r.error_ = "cancelled";
            r.state_ = RequestState::Cancelled;
        } else if (!overLimit_.empty()) {
            FailWith(overLimit_);
        } else if (!fileError_.empty()) {
            FailWith(fileError_);
        } else if (code != CURLE_OK) {
            // The buffer has the more detailed text, but curl does not fill it for every error.
            std::string text = errorBuffer_[0] ? std::string(errorBuffer_) : curl_easy_strerror(code);
            FailWith(text);
        } else if (r.status_ < 200 || r.status_ >= 300) {
            FailWith("HTTP " + std::to_string(r.status_));
        } else {
            r.state_ = RequestState::Done;
        }
        // A partial download or the body of an error reply must not be left behind as if it were
        // the wanted file.
        if (r.state() != RequestState::Done && r.filePath_) {
            std::error_code ignored;
            std::filesystem::remove(*r.filePath_, ignored);
        }
    }

    // Ends a transfer for which curl gave no result. Setting the flag makes Finish choose
    // Cancelled even when the thread is stopping and nobody cancelled the request.
    void Cancelled() {
        request_->cancel_ = true;
        Finish(CURLE_ABORTED_BY_CALLBACK);
    }

    // Returns false so that Setup can fail in one statement.
    bool Fail(std::string why) {
        FailWith(std::move(why));
        return false;
    }

    // The last progress that was not yet sent, sent before completion.
    void FlushProgress() {
        if (notices_ && received_ != sentReceived_) Post();
    }

private:
    void FailWith(std::string why) {
        request_->error_ = std::move(why);
        request_->state_ = RequestState::Failed;
    }

    // Returning a different count from the one received makes curl abort the transfer, which is
    // how a cancel, a failed write or an oversized reply stops it.
    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t n = size * count;
        Request& r = *t->request_;
        if (r.cancel_.load()) return 0;
        if (t->file_) {
            if (std::fwrite(data, 1, n, t->file_) != n) {
                t->fileError_ = "cannot write " + *r.filePath_;
                return 0;
            }
        } else {
            // Checked before appending, so the body never passes the limit: with a limit of 100
            // and 90 held, a block of 20 is refused whole. A body that goes to a file is not
            // counted against it.
            if (r.body_.size() + n > r.limits_.maxBodyBytes) {
                t->overLimit_ = "reply larger than " + std::to_string(r.limits_.maxBodyBytes) + " bytes";
                return 0;
            }
            r.body_.append(data, n);
        }
        t->received_ += static_cast<int64_t>(n);
        return n;
    }

    static int OnProgress(void* self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(self);
        // A nonzero result makes curl abort the transfer.
        if (t->request_->cancel_.load()) return 1;
        t->total_ = static_cast<int64_t>(total);
        if (t->notices_ && t->received_ != t->sentReceived_) {
            auto at = std::chrono::steady_clock::now();
            // The last bytes are reported without waiting for the interval, provided that the
            // total is known.
            if (at - t->sentAt_ >= kProgressInterval || t->received_ == t->total_) t->Post();
        }
        (void)now;
        return 0;
    }

    void Post() {
        Progress p;
        p.received = received_;
        p.total = total_;
        // 150 of 400 bytes gives 37, rounded down. An unknown total is 0 and gives 0 percent, and
        // the cap covers a body that turns out longer than announced.
        p.percentage = total_ > 0 ? static_cast<int>(std::min<int64_t>(100, received_ * 100 / total_)) : 0;
        sentReceived_ = received_;
        sentAt_ = std::chrono::steady_clock::now();
        // Captures the request and a copy of the numbers, not this, because the Transfer may be
        // gone when the dispatcher runs it. The flag is checked again then, so a cancel in the
        // meantime silences the notice.
        engine::Dispatcher::Enqueue([request = request_, p] {
            if (request->onProgress_ && !request->cancel_.load()) request->onProgress_(p);
        });
    }

    std::shared_ptr<Request> request_;
    CURL* easy_ = nullptr;
    curl_mime* mime_ = nullptr;
    std::FILE* file_ = nullptr;
    bool notices_ = false;
    int64_t received_ = 0;
    int64_t total_ = 0;
    int64_t sentReceived_ = 0;
    std::chrono::steady_clock::time_point sentAt_{};
    std::string overLimit_;
    std::string fileError_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

// The one thread that runs every asynchronous request on a multi handle.
class HttpThread {
public:
    static HttpThread& Get() {
        static HttpThread instance;
        return instance;
    }

    void Add(std::shared_ptr<Request> request) {
        std::lock_guard lock(mutex_);
        // The thread and its multi handle are made on first use, and made anew after Stop.
        if (!thread_.joinable()) {
            GlobalInit();
            multi_ = curl_multi_init();
            stop_ = false;
            thread_ = std::thread([this] { Run(); });
        }
        incoming_.push_back(std::move(request));
        ++count_;
        // Ends the loop's poll early, so a new request need not wait for up to 100 ms.
        curl_multi_wakeup(multi_);
    }

    void Wake() {
        std::lock_guard lock(mutex_);
        // There is no multi handle before the first Add or after Stop.
        if (multi_) curl_multi_wakeup(multi_);
    }

    std::size_t count() const { return count_.load(); }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) return;
            stop_ = true;
            curl_multi_wakeup(multi_);
        }
        // Joined without the lock, because Run needs the mutex to see stop_; holding it here would
        // deadlock.
        thread_.join();
        std::lock_guard lock(mutex_);
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
        incoming_.clear();
        count_ = 0;
        thread_ = std::thread();
    }

    // Destroying a std::thread that is still joinable would terminate the program.
    ~HttpThread() { Stop(); }

private:
    void Run() {
        std::vector<std::unique_ptr<Transfer>> running;
        for (;;) {
            std::deque<std::shared_ptr<Request>> fresh;
            {
                std::lock_guard lock(mutex_);
                if (stop_) break;
                // Takes the whole queue at once, so the transfers are set up without holding the
                // lock.
                fresh.swap(incoming_);
            }
            for (auto& request : fresh) {
                auto t = std::make_unique<Transfer>(request);
                if (!t->Setup(true)) {
                    // Setup has already stored the error, but the caller still gets its
                    // completion.
                    Deliver(*t);
                    continue;
                }
                curl_multi_add_handle(multi_, t->easy());
                running.push_back(std::move(t));
            }
            // A cancel is acted on at once, not at the transfer's next callback.
            for (auto it = running.begin(); it != running.end();) {
                if ((*it)->request()->cancelRequested()) {
                    curl_multi_remove_handle(multi_, (*it)->easy());
                    (*it)->Cancelled();
                    Deliver(**it);
                    it = running.erase(it);
                } else {
                    ++it;
                }
            }
            int active = 0;
            // Does what can be done without blocking; the waiting is left to the poll at the end
            // of the loop.
            curl_multi_perform(multi_, &active);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* done = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &done);
                // Copied first, because removing the handle invalidates msg.
                CURLcode code = msg->data.result;
                curl_multi_remove_handle(multi_, msg->easy_handle);
                for (auto it = running.begin(); it != running.end(); ++it) {
                    if (it->get() != done) continue;
                    done->Finish(code);
                    Deliver(*done);
                    running.erase(it);
                    break;
                }
            }
            // Sleeps until a socket is ready, a wakeup arrives or 100 ms have passed.
            curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
        }
        // Transfers cut off by Stop end as Cancelled but are not delivered, so their onComplete_
        // does not run; Stop sets the count to zero itself.
        for (auto& t : running) {
            curl_multi_remove_handle(multi_, t->easy());
            t->Cancelled();
        }
    }

    void Deliver(Transfer& t) {
        // The last progress notice is enqueued ahead of the completion.
        t.FlushProgress();
        --count_;
        engine::Dispatcher::Enqueue([request = t.request()] {
            if (request->onComplete_) request->onComplete_(*request);
        });
    }

    std::mutex mutex_;
    std::thread thread_;
    CURLM* multi_ = nullptr;
    bool stop_ = false;
    std::deque<std::shared_ptr<Request>> incoming_;
    std::atomic<std::size_t> count_{0};
};

void Request::Cancel() {
    if (finished()) return;
    cancel_ = true;
    // The thread does not have this request yet; Start will see the flag and finish it as
    // Cancelled.
    if (state() == RequestState::Pending) return;
    HttpThread::Get().Wake();
}

void Start(std::shared_ptr<Request> request) {
    if (!request) return;
    if (request->state() != RequestState::Pending) {
        engine::Log::Error("http", "A request was started twice: " + request->url());
        return;
    }
    if (request->cancelRequested()) {
        request->error_ = "cancelled";
        request->state_ = RequestState::Cancelled;
        // Goes through the dispatcher like other completions, so callers meet a single pattern.
        engine::Dispatcher::Enqueue([request] {
            if (request->onComplete_) request->onComplete_(*request);
        });
        return;
    }
    // Set before queueing, so a second Start is refused even while the request still waits for the
    // thread.
    request->state_ = RequestState::Running;
    HttpThread::Get().Add(std::move(request));
}

std::shared_ptr<Request> Fetch(std::shared_ptr<Request> request) {
    GlobalInit();
    // A blocking call always gets a time limit: none at all, or one above kBlockingTimeout,
    // becomes kBlockingTimeout. The change stays in the request's limits.
    if (request->limits_.timeout.count() <= 0 || request->limits_.timeout > kBlockingTimeout)
        request->limits_.timeout = kBlockingTimeout;
    Transfer t(request);
    // The request already holds the Failed state and the reason.
    if (!t.Setup(false)) return request;
    CURLcode code = curl_easy_perform(t.easy());
    t.Finish(code);
    return request;
}

std::size_t RunningCount() { return HttpThread::Get().count(); }

// Ends the thread and drops what is queued; the next Start brings up a new one.
void ResetForTests() { HttpThread::Get().Stop(); }

namespace {
// Before the dispatcher is emptied, so no completion of an earlier test lands after it.
const engine::StaticServices::Registration registration("http thread", engine::StaticServices::Stage::Scene,
                                                        &ResetForTests);
}  // namespace

}  // namespace platform::http
