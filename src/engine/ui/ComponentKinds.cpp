/*
 * Works out which UI kinds a component belongs to by running ten dynamic_casts the first time it
 * is asked about; later calls answer with one map lookup.
 */
#include "engine/ui/ComponentKinds.h"

#include <unordered_map>

#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"

namespace engine::ui {

std::uint16_t KindsOf(const Component* c) {
    static std::unordered_map<std::uint64_t, std::uint16_t> known;
    auto it = known.find(c->instanceId());
    if (it != known.end()) return it->second;
    // Entries of dead components stay until this bound empties the whole map, which costs no more
    // than working the kinds out again.
    if (known.size() > 200000) known.clear();
    // The bits add up: a component passing both the LayoutGroup and LayoutSource casts gets 16 +
    // 128 = 144.
    std::uint16_t kinds = 0;
    if (dynamic_cast<const Graphic*>(c)) kinds |= kGraphic;
    if (dynamic_cast<const CanvasGroup*>(c)) kinds |= kCanvasGroup;
    if (dynamic_cast<const Mask*>(c)) kinds |= kMask;
    if (dynamic_cast<const RectMask*>(c)) kinds |= kRectMask;
    if (dynamic_cast<const LayoutGroup*>(c)) kinds |= kLayoutGroup;
    if (dynamic_cast<const ContentSizeFitter*>(c)) kinds |= kSizeFitter;
    if (dynamic_cast<const LayoutElement*>(c)) kinds |= kLayoutElement;
    if (dynamic_cast<const LayoutSource*>(c)) kinds |= kLayoutSource;
    if (dynamic_cast<const Canvas*>(c)) kinds |= kCanvas;
    if (dynamic_cast<const RectTransform*>(c)) kinds |= kRectTransform;
    known.emplace(c->instanceId(), kinds);
    return kinds;
}

}  // namespace engine::ui
