#pragma once
// Small layout helpers the menu's builders share; colours and sizes come from the theme.
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace menu::style {

inline engine::ui::RectTransform* Anchored(engine::GameObject* o, engine::Vector2 min, engine::Vector2 max,
                                           engine::Vector2 offsetMin = {}, engine::Vector2 offsetMax = {}) {
    engine::ui::RectTransform* r = engine::ui::RectOf(o);
    r->SetAnchors(min, max);
    r->SetOffsetMin(offsetMin);
    r->SetOffsetMax(offsetMax);
    return r;
}

// Places an object of its own size at an anchor point, its pivot there too.
inline engine::ui::RectTransform* Pinned(engine::GameObject* o, engine::Vector2 anchor, engine::Vector2 position = {},
                                         engine::Vector2 size = {}) {
    engine::ui::RectTransform* r = engine::ui::RectOf(o);
    r->SetAnchors(anchor, anchor);
    r->SetPivot(anchor);
    if (size.x > 0 || size.y > 0) r->SetSizeDelta(size);
    r->SetAnchoredPosition(position);
    return r;
}

template <class T>
engine::ui::RectTransform* Anchored(T* component, engine::Vector2 min, engine::Vector2 max,
                                    engine::Vector2 offsetMin = {}, engine::Vector2 offsetMax = {}) {
    return Anchored(component->gameObject(), min, max, offsetMin, offsetMax);
}

template <class T>
engine::ui::RectTransform* Pinned(T* component, engine::Vector2 anchor, engine::Vector2 position = {},
                                  engine::Vector2 size = {}) {
    return Pinned(component->gameObject(), anchor, position, size);
}

}  // namespace menu::style
