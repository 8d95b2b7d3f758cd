#pragma once
// Lists built from a template row: a container's rows are copies of one template object, filled
// from a sequence of records through the row's view component. The template (the container's first
// child, or one given separately) is shown only while it is copied and is hidden after every fill,
// also when a row action throws: the rows made so far stay and the error goes on to the caller.
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine::ui {

struct TemplateRows {
    // Destroys every child but the first and returns the first, the template. Throws
    // std::out_of_range for a container without children.
    static GameObject* ClearContent(Transform* container) {
        GameObject* first = GetFirst(container);
        for (int i = container->childCount() - 1; i >= 1; --i) Destroy(container->GetChild(i)->gameObject());
        return first;
    }
    static void ClearContentAll(Transform* container) {
        for (int i = container->childCount() - 1; i >= 0; --i) Destroy(container->GetChild(i)->gameObject());
    }
    static GameObject* GetFirst(Transform* container) { return ChildAt(container, 0); }

    // `count` rows from the first child; the action gets each row and its index.
    static void FillContent(Transform* container, int count, const std::function<void(GameObject*, int)>& action) {
        GameObject* templ = ClearContent(container);
        ShownWhileCopied shown(templ);
        for (int i = 0; i < count; ++i) action(Instantiate(templ, container), i);
    }

    // One row per record, in sequence order, from the first child.
    template <class TItem, class TData, class Sequence>
    static void FillContent(Transform* container, const Sequence& sequence,
                            const std::function<void(TItem*, const TData&)>& action) {
        GameObject* templ = ClearContent(container);
        AppendRows<TItem, TData>(container, templ, sequence, action);
    }

    // One row per record after the rows already there, copied from `templ`.
    template <class TItem, class TData, class Sequence>
    static void FillContent(Transform* container, GameObject* templ, const Sequence& sequence,
                            const std::function<void(TItem*, const TData&)>& action) {
        AppendRows<TItem, TData>(container, templ, sequence, action);
    }

    // Refreshes the rows from `startIndex` on with the records in order; adds and removes nothing.
    template <class TItem, class TData, class Sequence>
    static void RefreshContent(Transform* container, const Sequence& sequence,
                               const std::function<void(TItem*, const TData&)>& action, int startIndex) {
        int index = startIndex;
        for (const TData& record : sequence) action(ItemOf<TItem>(ChildAt(container, index++)), record);
    }

    template <class TItem>
    static void RefreshContentItem(Transform* container, int index, const std::function<void(TItem*)>& action) {
        action(ItemOf<TItem>(ChildAt(container, index)));
    }

    // One more row, copied from the first child.
    template <class TItem>
    static void AddContent(Transform* container, const std::function<void(TItem*)>& action) {
        AddContent<TItem>(container, GetFirst(container), action);
    }

    template <class TItem>
    static void AddContent(Transform* container, GameObject* templ, const std::function<void(TItem*)>& action) {
        ShownWhileCopied shown(templ);
        GameObject* row = Instantiate(templ, container);
        row->SetActive(true);
        action(ItemOf<TItem>(row));
    }

    // Adds a row when the container has no child at `index`, else refreshes that child.
    template <class TItem>
    static void AddOrRefresh(Transform* container, GameObject* templ, int index,
                             const std::function<void(TItem*)>& action) {
        if (index < 0 || index >= container->childCount())
            AddContent<TItem>(container, templ, action);
        else
            RefreshContentItem<TItem>(container, index, action);
    }

private:
    // Shows the template for the copies and hides it again however the fill ends.
    struct ShownWhileCopied {
        explicit ShownWhileCopied(GameObject* t) : templ(t) { templ->SetActive(true); }
        ~ShownWhileCopied() { templ->SetActive(false); }
        ShownWhileCopied(const ShownWhileCopied&) = delete;
        ShownWhileCopied& operator=(const ShownWhileCopied&) = delete;
        GameObject* templ;
    };

    template <class TItem, class TData, class Sequence>
    static void AppendRows(Transform* container, GameObject* templ, const Sequence& sequence,
                           const std::function<void(TItem*, const TData&)>& action) {
        ShownWhileCopied shown(templ);
        for (const TData& record : sequence) action(ItemOf<TItem>(Instantiate(templ, container)), record);
    }

    static GameObject* ChildAt(Transform* container, int index) {
        Transform* child = container ? container->GetChild(index) : nullptr;
        if (!child)
            throw std::out_of_range("the list '" + (container ? container->gameObject()->name : std::string("?")) +
                                    "' has no row " + std::to_string(index));
        return child->gameObject();
    }

    template <class TItem>
    static TItem* ItemOf(GameObject* row) {
        if constexpr (std::is_same_v<TItem, GameObject>) {
            return row;
        } else {
            TItem* item = row->GetComponent<TItem>();
            if (!item)
                throw std::logic_error("the row '" + row->name + "' has no " + std::string(typeid(TItem).name()));
            return item;
        }
    }
};

}  // namespace engine::ui
