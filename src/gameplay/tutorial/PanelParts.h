#pragma once
// The small building steps the tutorial's screens share: the director's panels in the playing
// scene and the offer in the menu.
#include <functional>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ThemedControls.h"

namespace gameplay::panels {

// Anchored at one point of its parent, with this pivot, offset and size.
inline engine::ui::RectTransform* Place(engine::GameObject* o, engine::Vector2 anchor, engine::Vector2 pivot,
                                        engine::Vector2 position, engine::Vector2 size) {
    engine::ui::RectTransform* r = engine::ui::RectOf(o);
    r->SetAnchors(anchor, anchor);
    r->SetPivot(pivot);
    r->SetSizeDelta(size);
    r->SetAnchoredPosition(position);
    return r;
}

inline engine::ui::Button* Action(const char* name, engine::Transform* parent, const std::string& label,
                                  engine::ui::controls::ButtonKind kind, char32_t icon, engine::Vector2 size,
                                  std::function<void()> click) {
    engine::ui::Button* b = engine::ui::controls::ThemedButton(name, parent, label, kind, icon, size);
    b->onClick.AddListener(std::move(click));
    return b;
}

// A row that leaves its children at their own sizes.
inline engine::ui::HorizontalLayoutGroup* Row(engine::GameObject* o, float spacing, engine::ui::TextAnchor alignment) {
    auto* row = o->AddComponent<engine::ui::HorizontalLayoutGroup>();
    row->spacing = spacing;
    row->childAlignment = alignment;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    row->childControlWidth = false;
    row->childControlHeight = false;
    return row;
}

// A column that gives each child its preferred height.
inline engine::Transform* Column(engine::GameObject* o, float spacing) {
    auto* column = o->AddComponent<engine::ui::VerticalLayoutGroup>();
    column->spacing = spacing;
    column->childAlignment = engine::ui::TextAnchor::UpperCenter;
    column->childForceExpandHeight = false;
    column->childControlHeight = true;
    return o->transform();
}

inline engine::ui::LayoutElement* Height(engine::GameObject* o, float height) {
    auto* e = o->AddComponent<engine::ui::LayoutElement>();
    e->preferredHeightValue = height;
    return e;
}

}  // namespace gameplay::panels
