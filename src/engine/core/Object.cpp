/*
 * Gives each object a unique id and a life record shared with its handles, and keeps the
 * per-thread set in which handles copied during cloning enter themselves.
 */
#include "engine/core/Object.h"

#include <atomic>
#include <unordered_set>

namespace engine {
namespace {
std::atomic<std::uint64_t> nextId{1};
thread_local std::unordered_set<detail::RefBase*>* clonedRefs = nullptr;
}  // namespace

namespace detail {
thread_local bool cloning = false;

void RegisterClonedRef(RefBase* ref) {
    if (clonedRefs) clonedRefs->insert(ref);
}
void UnregisterClonedRef(RefBase* ref) {
    if (clonedRefs) clonedRefs->erase(ref);
}

void SetClonedRefSink(std::unordered_set<RefBase*>* sink) { clonedRefs = sink; }
}  // namespace detail

Object::Object(std::string objectName)
    : name(std::move(objectName)), life_(std::make_shared<detail::ObjectLife>()), id_(nextId++) {
    life_->object = this;
}

Object::~Object() {
    // Handles keep the life record alive after the object is gone, so it must not go on pointing
    // at freed memory.
    life_->object = nullptr;
    life_->destroyed = true;
}

}  // namespace engine
