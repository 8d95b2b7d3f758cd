/*
 * Keeps frame requests in one process-wide list until a drawing backend calls Serve with the
 * picture of a stage. Screenshots and handlers share that list, and a non-empty path marks a
 * screenshot. The list has no lock, so all calls belong on one thread.
 */
#include "engine/render/FrameCapture.h"

#include <exception>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"

namespace engine {
namespace {

struct Request {
    FrameCapture::Stage stage;
    std::string path;  // a screenshot when set
    FrameCapture::FrameHandler handler;
};

// A function-local static is built on first use, so a request made during static initialisation
// still finds a constructed list.
std::vector<Request>& Pending() {
    static std::vector<Request> requests;
    return requests;
}

}  // namespace

void FrameCapture::CaptureScreenshot(std::string path) {
    Pending().push_back({Stage::Screen, std::move(path), nullptr});
}

void FrameCapture::ReadNextFrame(Stage stage, FrameHandler handler) {
    if (handler) Pending().push_back({stage, {}, std::move(handler)});
}

bool FrameCapture::HasRequests(Stage stage) {
    for (const Request& r : Pending())
        if (r.stage == stage) return true;
    return false;
}

void FrameCapture::Serve(Stage stage, const std::shared_ptr<Texture>& frame) {
    std::vector<Request> served;
    auto& pending = Pending();
    for (auto it = pending.begin(); it != pending.end();) {
        // Matches leave the list before any handler runs, since a handler that calls ReadNextFrame
        // may reallocate the vector and invalidate `it`.
        if (it->stage == stage) {
            served.push_back(std::move(*it));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    for (Request& r : served) {
        if (!r.path.empty()) {
            // A null frame logs a failed screenshot, while a handler is dropped without being
            // called.
            if (!frame || !frame->WritePNG(r.path))
                Log::Error("render", "FrameCapture: screenshot " + r.path + " failed");
        } else if (frame) {
            // Catching here lets the remaining requests be served after one handler throws.
            try {
                r.handler(frame);
            } catch (const std::exception& e) {
                Log::Error("render", std::string("FrameCapture: a frame handler failed: ") + e.what());
            }
        }
    }
}

int FrameCapture::pendingCount() { return static_cast<int>(Pending().size()); }

void FrameCapture::ResetForTests() { Pending().clear(); }

namespace {
const StaticServices::Registration registration("frame capture", StaticServices::Stage::Engine,
                                                &FrameCapture::ResetForTests);
}  // namespace

}  // namespace engine
