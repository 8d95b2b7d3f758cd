/*
 * Collects reset functions as services register and later runs them, or lists their names, from a
 * sorted copy of the list.
 */
#include "engine/core/StaticServices.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace engine {
namespace {

struct Entry {
    std::string name;
    StaticServices::Stage stage;
    void (*reset)();
};

// Function-local so that registrations from any translation unit's static initialisation find it.
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

std::mutex& EntriesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<Entry> Ordered() {
    std::lock_guard lock(EntriesMutex());
    std::vector<Entry> copy = Entries();
    // Stages compare in enum order: Scene, Engine, Game. The stable sort keeps registration order
    // within a stage, so Game a, Scene b, Game c becomes b, a, c.
    std::stable_sort(copy.begin(), copy.end(), [](const Entry& a, const Entry& b) { return a.stage < b.stage; });
    return copy;
}

}  // namespace

StaticServices::Registration::Registration(std::string_view name, Stage stage, void (*reset)()) {
    std::lock_guard lock(EntriesMutex());
    Entries().push_back({std::string(name), stage, reset});
}

void StaticServices::ResetAll() {
    // Ordered has released the lock by now, so a reset may itself reach the registry.
    for (const Entry& entry : Ordered()) entry.reset();
}

std::vector<std::string> StaticServices::Names() {
    std::vector<std::string> names;
    for (const Entry& entry : Ordered()) names.push_back(entry.name);
    return names;
}

}  // namespace engine
