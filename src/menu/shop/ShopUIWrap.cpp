/*
 * Lays the shop out in a coroutine and starts it again when the screen size differs from the one
 * last laid out. The routine settles the orientation from that size, turns the sidebar and its tab
 * grid, and passes the three lists through one shared helper. A frame later it insets the page
 * body by the sidebar's measured height. Unset parts are skipped, so a page may lack some of them.
 */
#include "menu/shop/ShopUIWrap.h"

#include "engine/core/Application.h"
#include "engine/ui/RectTransform.h"

using engine::Vector2;
using engine::ui::RectTransform;

namespace InGame::UI::Menu::Shop {

namespace {
Vector2 ScreenSize() {
    return Vector2(static_cast<float>(engine::Application::screenWidth()),
                   static_cast<float>(engine::Application::screenHeight()));
}
}  // namespace

void ShopUIWrap::Update() {
    Vector2 size = ScreenSize();
    if (size.x != mappedResolution.x || size.y != mappedResolution.y) Build();
}

void ShopUIWrap::Build() { StartCoroutine(ILayout()); }

void ShopUIWrap::LayoutList(engine::ui::ScrollRect* scroll, engine::ui::GridLayoutGroup* grid,
                            const GridSetting& setting, bool portrait) {
    // The scroll view and the grid are handled apart, so a list that has only one of them still
    // gets its half of the settings.
    if (scroll) {
        scroll->vertical = portrait;
        scroll->horizontal = !portrait;
        // The content grows along the scrolling axis from the start of the view.
        if (RectTransform* content = scroll->content.get()) {
            if (portrait) {
                // The content spans the view's top edge and hangs from it by its pivot, so the
                // height set by the fitter grows downwards. The landscape case does the same from
                // the left edge.
                content->SetAnchors({0, 1}, {1, 1});
                content->SetPivot({0.5f, 1});
            } else {
                content->SetAnchors({0, 0}, {0, 1});
                content->SetPivot({0, 0.5f});
            }
            content->SetAnchoredPosition({0, 0});
            if (auto* fitter = content->gameObject()->GetComponent<engine::ui::ContentSizeFitter>()) {
                using Fit = engine::ui::ContentSizeFitter::FitMode;
                fitter->horizontalFit = portrait ? Fit::Unconstrained : Fit::PreferredSize;
                fitter->verticalFit = portrait ? Fit::PreferredSize : Fit::Unconstrained;
            }
            // On the stretched axis a zero delta means exactly the view's size; the other axis is
            // the one the fitter sizes.
            content->SetSizeDelta({0, 0});
        }
    }
    if (grid) {
        using Constraint = engine::ui::GridLayoutGroup::Constraint;
        grid->constraint = portrait ? Constraint::FixedColumnCount : Constraint::FixedRowCount;
        grid->constraintCount = portrait ? setting.columns : setting.rows;
        grid->cellSize = portrait ? setting.portraitCell : setting.landscapeCell;
        grid->childAlignment = portrait ? engine::ui::TextAnchor::UpperCenter : engine::ui::TextAnchor::MiddleLeft;
    }
}

engine::Routine ShopUIWrap::ILayout() {
    ++builds;
    // Stored before the wait below: an Update during that frame would otherwise still see the old
    // size and start another layout.
    mappedResolution = ScreenSize();
    // A square screen counts as landscape, as the width must be strictly smaller.
    bool portrait = mappedResolution.x < mappedResolution.y;
    using Orientation = Sidebar::SidebarScaler::Orientation;
    Orientation wanted = portrait ? Orientation::Horizonal : Orientation::Vertical;
    if (sidebar && sidebar->ItemsOrientation() != wanted) sidebar->SetItemsOrientation(wanted);
    if (sidebar && sidebar->group) {
        // The tabs sit in a row across the top bar, or in a column down the side.
        if (auto* grid = dynamic_cast<engine::ui::GridLayoutGroup*>(sidebar->group.get())) {
            using Constraint = engine::ui::GridLayoutGroup::Constraint;
            grid->constraint = portrait ? Constraint::FixedRowCount : Constraint::FixedColumnCount;
            grid->constraintCount = 1;
            grid->cellSize = portrait ? portraitTabCell : landscapeTabCell;
        }
    }
    LayoutList(sabersScrollRect.get(), sabersLayoutGroup.get(), sabersGrid, portrait);
    LayoutList(effectsScrollRect.get(), effectsLayoutGroup.get(), effectsGrid, portrait);
    LayoutList(mapsScrollRect.get(), mapsLayoutGroup.get(), mapsGrid, portrait);
    co_await engine::WaitForNextFrame{};
    if (!body) co_return;
    float sidebarHeight = 0;
    if (sidebar && sidebar->group) sidebarHeight = engine::ui::PreferredSize(RectOf(sidebar->group.get()), 1);
    body->SetAnchors({0, 0}, {1, 1});
    body->SetOffsetMin(Vector2(portrait ? 0 : landscapeLeft, 0));
    // The top offset is negative to move the edge down: a sidebar 92 high and a gap of 50 put the
    // body 142 below its parent's top.
    body->SetOffsetMax(Vector2(0, portrait ? -(portraitGap + sidebarHeight) : 0));
}

}  // namespace InGame::UI::Menu::Shop
