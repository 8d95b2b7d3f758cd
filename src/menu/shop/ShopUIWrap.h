#pragma once
// The shop page's layout for portrait and landscape: the sidebar of tabs along the top or down the
// left edge, the lists scrolling down or sideways in grids of fixed columns or rows, and the page
// body out of the sidebar's way. It lays the page out again whenever the screen size changes.
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "kit/Sidebar.h"

namespace InGame::UI::Menu::Shop {

class ShopUIWrap : public engine::Component {
public:
    engine::Ref<Sidebar::SidebarScaler> sidebar;
    engine::Ref<engine::ui::RectTransform> body;
    engine::Ref<engine::ui::ScrollRect> sabersScrollRect, effectsScrollRect, mapsScrollRect;
    engine::Ref<engine::ui::GridLayoutGroup> sabersLayoutGroup, effectsLayoutGroup, mapsLayoutGroup;
    engine::Ref<engine::ui::ContentSizeFitter> sabersFitter;  // not used
    engine::Vector2 mappedResolution;

    // Scene settings of one list: columns in portrait, rows in landscape, and the cell sizes.
    struct GridSetting {
        int columns = 2;
        int rows = 1;
        engine::Vector2 portraitCell{480, 600};
        engine::Vector2 landscapeCell{420, 640};
    };
    GridSetting sabersGrid, effectsGrid, mapsGrid;
    // Room left for the sidebar: its width in landscape, the gap under it in portrait.
    float landscapeLeft = 400;
    float portraitGap = 50;
    // The tabs' cells: a row across the top, a column down the side.
    engine::Vector2 portraitTabCell{236, 92}, landscapeTabCell{320, 104};

    void Start() override { Build(); }
    void Update() override;
    // Starts the layout routine.
    void Build();
    // How many layouts have run (tests).
    int builds = 0;

private:
    engine::Routine ILayout();
    void LayoutList(engine::ui::ScrollRect* scroll, engine::ui::GridLayoutGroup* grid, const GridSetting& setting,
                    bool portrait);
};

}  // namespace InGame::UI::Menu::Shop
