#pragma once
// The enabled components of one kind, in the order they were enabled: what the scene gatherer
// walks each frame. Components join in OnEnable and leave in OnDisable and their destructor.
#include <algorithm>
#include <vector>

namespace engine {

template <class T>
class Registry {
public:
    static void Add(T* item) {
        auto& all = items();
        if (std::find(all.begin(), all.end(), item) == all.end()) all.push_back(item);
    }
    static void Remove(T* item) { std::erase(items(), item); }
    static const std::vector<T*>& all() { return items(); }

private:
    static std::vector<T*>& items() {
        static std::vector<T*> list;
        return list;
    }
};

}  // namespace engine
