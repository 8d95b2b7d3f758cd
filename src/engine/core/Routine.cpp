/*
 * Runs coroutines cooperatively: a started routine executes at once up to its first wait, and
 * later calls of Step resume it when that wait is over. Each entry holds a stack of coroutine
 * frames of which the top one is resumed; awaiting a nested routine pushes its frame and finishing
 * pops it. Awaiters reach their entry through the thread-local current, set by Resume, and leave
 * there the kind of wait and its data for Ready to test. A stopped entry stays in the list until
 * the end of a Step.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace detail {
struct RoutineEntry {
    enum class Wait { None, NextFrame, EndOfFrame, GameTime, RealTime, Until, While, Other };
    std::vector<Routine::Handle> stack;  // the started routine at the bottom, nested ones above it
    Component* owner = nullptr;
    // Tells whether the raw owner pointer may still be followed; check it first.
    std::shared_ptr<ObjectLife> ownerLife;
    std::shared_ptr<RoutineState> state;
    Wait wait = Wait::None;
    int frame = 0;
    double due = 0;
    std::function<bool()> condition;
    std::shared_ptr<RoutineState> other;
    bool stopped = false;
    bool running = false;
    // Set when a nested routine was just pushed, so that Resume runs it at once instead of leaving
    // it to the next Step.
    bool resumeNested = false;
};
}  // namespace detail

namespace {

using detail::RoutineEntry;
using Wait = RoutineEntry::Wait;

// Float frame times summed in double fall a hair short of round numbers.
constexpr double kTimeSlack = 1e-6;

struct Scheduler {
    std::vector<std::unique_ptr<RoutineEntry>> entries;
    bool inEndOfFramePass = false;
};

Scheduler& R() {
    static Scheduler scheduler;
    return scheduler;
}

thread_local RoutineEntry* current = nullptr;

// On null the awaiters return false from await_suspend, which makes the coroutine carry on without
// suspending.
RoutineEntry* CurrentFor(const char* what) {
    if (!current) Log::Error("engine", std::string(what) + " awaited outside a routine; it does not wait");
    return current;
}

void DestroyFrames(RoutineEntry* e) {
    // Top first: a nested routine's frame may refer to locals of the one below it.
    while (!e->stack.empty()) {
        e->stack.back().destroy();
        e->stack.pop_back();
    }
}

// Clearing the state's entry pointer makes a later Stop through a handle do nothing. A routine
// that stops itself is still executing, so its frames can't be destroyed yet; Resume calls Finish
// again once control has come back.
void Finish(RoutineEntry* e) {
    e->stopped = true;
    if (e->state) {
        e->state->done = true;
        e->state->entry = nullptr;
    }
    if (!e->running) DestroyFrames(e);
}

std::string OwnerName(const RoutineEntry* e) {
    return e->ownerLife && e->ownerLife->object && e->owner->gameObject() ? e->owner->gameObject()->name
                                                                          : std::string("?");
}

void Resume(RoutineEntry* e) {
    // Resume can nest, because a routine may start another one; the outer routine needs its own
    // entry back afterwards.
    RoutineEntry* saved = current;
    current = e;
    e->running = true;
    while (!e->stopped && !e->stack.empty()) {
        Routine::Handle h = e->stack.back();
        e->wait = Wait::None;
        e->resumeNested = false;
        h.resume();
        if (h.done()) {
            // Copied out first, because destroying the frame also destroys the promise that holds
            // it.
            std::exception_ptr error = h.promise().error;
            h.destroy();
            e->stack.pop_back();
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& ex) {
                    Log::Error("engine", "Routine on \"" + OwnerName(e) + "\" ended by an exception: " + ex.what());
                } catch (...) {
                    Log::Error("engine", "Routine on \"" + OwnerName(e) + "\" ended by an unknown exception");
                }
                // An exception in a nested routine is not passed to the one awaiting it: the whole
                // stack ends.
                e->stopped = true;
            }
            continue;  // the awaiting routine goes on at once
        }
        if (e->resumeNested) continue;
        break;
    }
    e->running = false;
    current = saved;
    if (e->stopped || e->stack.empty()) Finish(e);
}

bool Ready(RoutineEntry* e, bool endOfFrame) {
    // The end pass serves only these waits. Awaited in frame 10 before that pass, the stored frame
    // is 9, so 10 > 9 resumes it in the same frame; awaited inside the pass, it stays 10 and holds
    // until frame 11.
    if (e->wait == Wait::EndOfFrame) return endOfFrame && Time::frameCount() > e->frame;
    // Other waits take at least one frame: a wait of zero seconds set in frame 10 is first tested
    // in frame 11.
    if (endOfFrame || Time::frameCount() <= e->frame) return false;
    switch (e->wait) {
        case Wait::None:
        case Wait::NextFrame:
            return true;
        case Wait::GameTime:
            // With due at 1.0, a clock reading 0.9999995 already passes, instead of costing one
            // more frame.
            return Time::timeAsDouble() + kTimeSlack >= e->due;
        case Wait::RealTime:
            return Time::realtimeAsDouble() + kTimeSlack >= e->due;
        case Wait::Until:
            return e->condition();
        case Wait::While:
            return !e->condition();
        case Wait::Other:
            // A handle without state counts as finished, so awaiting it does not block for good.
            return !e->other || e->other->done;
        case Wait::EndOfFrame:
            break;
    }
    return false;
}

// True means that current is set, so callers may fill in the rest of the wait through it.
bool SetWait(const char* what, Wait wait) {
    RoutineEntry* e = CurrentFor(what);
    if (!e) return false;
    e->wait = wait;
    e->frame = Time::frameCount();
    return true;
}

}  // namespace

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool Routine::NestedAwaiter::await_suspend(std::coroutine_handle<>) const {
    RoutineEntry* e = CurrentFor("A nested routine");
    if (!e) {
        // No entry takes over the child here, so its frame is freed at once.
        child.destroy();
        return false;
    }
    e->stack.push_back(child);
    e->resumeNested = true;
    return true;
}

bool RoutineHandle::await_suspend(std::coroutine_handle<>) const {
    if (!SetWait("A routine handle", Wait::Other)) return false;
    current->other = state_;
    return true;
}

bool WaitForNextFrame::await_suspend(std::coroutine_handle<>) const {
    return SetWait("WaitForNextFrame", Wait::NextFrame);
}

bool WaitForEndOfFrame::await_suspend(std::coroutine_handle<>) const {
    if (!SetWait("WaitForEndOfFrame", Wait::EndOfFrame)) return false;
    // Awaited before this frame's end pass: resume in it; awaited inside it: in the next one.
    if (!R().inEndOfFramePass) current->frame = Time::frameCount() - 1;
    return true;
}

bool WaitForSeconds::await_suspend(std::coroutine_handle<>) const {
    if (!SetWait("WaitForSeconds", Wait::GameTime)) return false;
    current->due = Time::timeAsDouble() + seconds;
    return true;
}

bool WaitForSecondsRealtime::await_suspend(std::coroutine_handle<>) const {
    if (!SetWait("WaitForSecondsRealtime", Wait::RealTime)) return false;
    current->due = Time::realtimeAsDouble() + seconds;
    return true;
}

bool WaitUntil::await_suspend(std::coroutine_handle<>) const {
    if (!SetWait("WaitUntil", Wait::Until)) return false;
    current->condition = condition;
    return true;
}

bool WaitWhile::await_suspend(std::coroutine_handle<>) const {
    if (!SetWait("WaitWhile", Wait::While)) return false;
    current->condition = condition;
    return true;
}

RoutineHandle Routines::Start(Component* owner, Routine routine) {
    // The frame now belongs to this function until it is pushed on the entry's stack, so the early
    // return has to destroy it.
    Routine::Handle h = routine.release();
    if (!h || !owner) {
        if (h) h.destroy();
        return RoutineHandle();
    }
    auto entry = std::make_unique<RoutineEntry>();
    RoutineEntry* e = entry.get();
    e->owner = owner;
    e->ownerLife = owner->life();
    e->state = std::make_shared<detail::RoutineState>();
    e->state->entry = e;
    e->stack.push_back(h);
    RoutineHandle handle(e->state);
    // Listed before its first resume, so a StopAllOwnedBy called from inside the routine already
    // finds it.
    R().entries.push_back(std::move(entry));
    Resume(e);
    return handle;
}

void Routines::Stop(const RoutineHandle& handle) {
    if (handle.state() && handle.state()->entry) Finish(handle.state()->entry);
}

void Routines::StopAllOwnedBy(const Component* owner) {
    for (auto& e : R().entries)
        if (e->owner == owner && !e->stopped) Finish(e.get());
}

void Routines::Step(bool endOfFrame) {
    Scheduler& s = R();
    s.inEndOfFramePass = endOfFrame;
    // Routines started during the pass land beyond count and are first tested in the next one.
    // Such an append may move the vector's storage, hence the indexing; the entries themselves
    // stay where they are.
    const std::size_t count = s.entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineEntry* e = s.entries[i].get();
        if (e->stopped || e->running) continue;
        // A routine does not outlive its owner: it ends here without being resumed again.
        if (!e->ownerLife->object || e->ownerLife->destroyed) {
            Finish(e);
            continue;
        }
        bool ready = false;
        try {
            ready = Ready(e, endOfFrame);
        } catch (const std::exception& ex) {
            Log::Error("engine", "Routine on \"" + OwnerName(e) + "\" ended: its wait condition threw: " + ex.what());
            Finish(e);
            continue;
        }
        if (ready) Resume(e);
    }
    s.inEndOfFramePass = false;
    // Erased only after the loop, which keeps the indexes valid; entries still running are kept
    // because a Resume further up the call stack is using them.
    std::erase_if(s.entries, [](const std::unique_ptr<RoutineEntry>& e) { return e->stopped && !e->running; });
}

std::size_t Routines::runningCount() {
    std::size_t n = 0;
    for (auto& e : R().entries) n += !e->stopped;
    return n;
}

void Routines::ResetForTests() {
    Scheduler& s = R();
    // Moved out first, because destructors of a routine's locals may start or stop routines while
    // the frames are destroyed.
    auto entries = std::move(s.entries);
    s.entries.clear();
    for (auto& e : entries) {
        // Makes Finish destroy the frames now rather than leave them to Resume.
        e->running = false;
        Finish(e.get());
    }
    s.inEndOfFramePass = false;
}

}  // namespace engine
