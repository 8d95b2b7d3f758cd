#pragma once
// The UI walks every object of every canvas several times a frame; asking each component what it
// is through dynamic_cast dominated that walk. A component's kind never changes, so it is worked
// out once and remembered by the component's instance id (never reused).
#include <cstdint>

#include "engine/core/GameObject.h"

namespace engine::ui {

enum KindBit : std::uint16_t {
    kGraphic = 1 << 0,
    kCanvasGroup = 1 << 1,
    kMask = 1 << 2,
    kRectMask = 1 << 3,
    kLayoutGroup = 1 << 4,
    kSizeFitter = 1 << 5,
    kLayoutElement = 1 << 6,
    kLayoutSource = 1 << 7,
    kCanvas = 1 << 8,
    kRectTransform = 1 << 9,
};

std::uint16_t KindsOf(const Component* component);

// The first enabled, live component of the kind on the object.
template <class T>
T* FindKind(const GameObject* object, std::uint16_t bit) {
    for (const auto& c : object->components())
        if ((KindsOf(c.get()) & bit) && c->enabled() && !c->destroyed()) return dynamic_cast<T*>(c.get());
    return nullptr;
}

}  // namespace engine::ui
