#pragma once
// Placing a widget by anchors and offsets in one call, as the menu's screens built in code do.
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace menu {

inline engine::ui::RectTransform* Anchored(engine::GameObject* o, engine::Vector2 min, engine::Vector2 max,
                                           engine::Vector2 offsetMin = {}, engine::Vector2 offsetMax = {}) {
    engine::ui::RectTransform* r = engine::ui::RectOf(o);
    r->SetAnchors(min, max);
    r->SetOffsetMin(offsetMin);
    r->SetOffsetMax(offsetMax);
    return r;
}

}  // namespace menu
