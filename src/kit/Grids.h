#pragma once
// Two grids for lists of cards: one that switches between one and two columns by its width, and one
// that spreads the room left over by its smallest cells over the cells.
#include <functional>

#include "engine/core/Component.h"
#include "engine/ui/Layout.h"

class ColumnGridLayout : public engine::Component {
public:
    bool allowTwoColumns = false;
    bool fixHeight = false;
    float height = 0;
    float widthForDivide = 0;
    engine::Ref<engine::ui::RectTransform> rect;
    engine::Ref<engine::ui::GridLayoutGroup> group;
    float layoutedGridWidth = -1;

    // The option "TwoColumnList" of the settings record; the menu sets it when its scene is built.
    static inline std::function<bool()> twoColumnListOption;

    void Awake() override;
    void Start() override;
    void Update() override;
    void Build();
};

namespace InGame::UI::Menu {

class SmartGridLayout : public engine::ui::GridLayoutGroup {
public:
    engine::Vector2 minCellSize{100, 100};
    bool fitContent = false;
    engine::Ref<engine::ui::RectTransform> rect;

    int GetCellsPerRow() const;
    engine::ui::LayoutSizes Sizes(int axis) const override;
    void SetLayout(int axis) override;

private:
    engine::ui::RectTransform* Own() const;
};

}  // namespace InGame::UI::Menu
