/*
 * Builds the objects of two leaderboard screens and hands them to the components that fill them
 * later; no records are loaded here. A column table drives each screen: the captions, the row's
 * cells and the room left for the nick are all measured from it, so they line up. Each builder
 * lays out captions, a scrolling list and one row, points a row component at that row's texts,
 * then hides the row as the template. Cells are handed over by position, so a table's order and
 * its builder's indexes must change together.
 */
#include "social/LeaderboardScreens.h"

#include <vector>

#include "engine/core/Localization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ThemedControls.h"

namespace InGame::Leaderboard {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using engine::Localization;

namespace {

constexpr float kRowHeight = 84;
// Where the nick starts, from the row's left edge; the place has the 68 units between its own
// inset of 20 and this.
constexpr float kPlaceWidth = 88;
// Stands once at the right edge and once between neighbouring columns; ColumnsWidth and
// ColumnRight must count it alike.
constexpr float kGap = 12;

// A column right of the nick: its caption key and width, counted from the row's right edge.
struct Column {
    const char* name;
    const char* caption;
    float width;
};

// Left to right as on screen. BuildCompactLeaderboard reads cells[0] to cells[4] in this order.
const std::vector<Column> kCompactColumns = {
    {"Accuracy", "Leaderboard.Accuracy", 112}, {"Missed", "Leaderboard.Missed", 64}, {"RP", "Leaderboard.RP", 84},
    {"Score", "Leaderboard.Score", 104},       {"Grade", "Leaderboard.Grade", 92},
};
const std::vector<Column> kGlobalColumns = {
    {"Accuracy", "Leaderboard.Accuracy", 150},
    {"Plays", "Leaderboard.Plays", 120},
    {"RP", "Leaderboard.RP", 150},
    {"Score", "Leaderboard.Score", 190},
};

// The strip on the right that the nick must keep clear of. For the compact table it is 456 of
// widths plus five gaps of 12, so 516. That is exactly the first column's left edge: its right
// edge is at 404 and it is 112 wide.
float ColumnsWidth(const std::vector<Column>& columns) {
    float width = 0;
    for (const Column& c : columns) width += c.width + kGap;
    return width;
}

// The right edge of column i, from the row's right edge.
float ColumnRight(const std::vector<Column>& columns, std::size_t i) {
    float right = kGap;
    // Adds up the columns to the right of i: in the compact table the last one gets 12 and the one
    // before it 12 + 92 + 12 = 116. The table must not be empty, or size() - 1 would wrap around.
    for (std::size_t k = columns.size() - 1; k > i; --k) right += columns[k].width + kGap;
    return right;
}

// Makes an empty text in one of two ways. With `fromRight` it is `width` wide, its right edge
// `right` units inside the parent's, and `left` is ignored. Otherwise it stretches over the parent
// between `left` and `right`, and `width` is ignored.
Text* Cell(const std::string& name, Transform* parent, TextRole role, Color color, TextAnchor alignment, float left,
           float right, bool fromRight, float width = 0) {
    Text* t = controls::ThemedText(name, parent, "", role, color, alignment);
    // A value wider than its column runs on instead of wrapping; Row turns wrapping back on for
    // the nick.
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    t->verticalOverflow = VerticalWrapMode::Truncate;
    RectTransform* r = RectOf(t);
    if (fromRight) {
        r->SetAnchors({1, 0}, {1, 1});
        r->SetPivot({1, 0.5f});
        r->SetSizeDelta({width, 0});
        r->SetAnchoredPosition({-right, 0});
    } else {
        r->StretchToParent();
        r->SetOffsetMin({left, 0});
        r->SetOffsetMax({-right, 0});
    }
    return t;
}

// The captions over the rows, in the rows' columns.
void Captions(Transform* parent, const std::vector<Column>& columns, float top) {
    GameObject* header = CreateUiObject("Captions", parent);
    RectTransform* h = RectOf(header);
    h->SetAnchors({0, 1}, {1, 1});
    h->SetPivot({0.5f, 1});
    // Both builders start the list 48 below the captions' top, which leaves 8 free under these 40.
    h->SetSizeDelta({0, 40});
    h->SetAnchoredPosition({0, -top});
    Cell("Place", header->transform(), TextRole::Small, kTextFaint, TextAnchor::MiddleLeft, 20, 0, false)->SetText("#");
    Cell("Nick", header->transform(), TextRole::Small, kTextFaint, TextAnchor::MiddleLeft, kPlaceWidth,
         ColumnsWidth(columns), false)
        ->SetText(Localization::Get("Leaderboard.Player"));
    for (std::size_t i = 0; i < columns.size(); ++i)
        Cell(columns[i].name, header->transform(), TextRole::Small, kTextFaint, TextAnchor::MiddleRight, 0,
             ColumnRight(columns, i), true, columns[i].width)
            ->SetText(Localization::Get(columns[i].caption));
}

struct RowParts {
    GameObject* row = nullptr;
    CornerCut* cut = nullptr;
    Text* place = nullptr;
    Text* nick = nullptr;
    std::vector<Text*> cells;
};

// Makes the row both boards share, without the component that fills it; the caller adds its own.
// The row's object is the border image itself with the rest inside it, so hiding that one object
// hides the whole row.
RowParts Row(Transform* content, const std::vector<Column>& columns) {
    RowParts parts;
    Image* border = controls::Surface("rowTemplate", content, {0, kRowHeight}, kOutline, kRadiusSmall);
    border->raycastTarget = false;
    parts.row = border->gameObject();
    auto* element = parts.row->AddComponent<LayoutElement>();
    // With the minimum equal to the preferred height, the layout has no room to squeeze the rows
    // of a long list.
    element->preferredHeightValue = kRowHeight;
    element->minHeightValue = kRowHeight;
    // The body is inset by 2 on each side, and its corner radius is 2 smaller to keep the visible
    // border even around the corners.
    Image* body = controls::Surface("Body", parts.row->transform(), {}, kSurfaceRaised, kRadiusSmall - 2);
    body->raycastTarget = false;
    RectOf(body)->StretchToParent();
    RectOf(body)->SetOffsetMin({2, 2});
    RectOf(body)->SetOffsetMax({-2, -2});
    parts.cut = parts.row->AddComponent<CornerCut>();
    parts.cut->body = body;
    parts.cut->border = border;
    parts.place =
        Cell("Place", parts.row->transform(), TextRole::Caption, kTextMuted, TextAnchor::MiddleLeft, 20, 0, false);
    parts.place->fontStyle = FontStyle::Bold;
    RectTransform* place = RectOf(parts.place);
    // Cell stretched this text over the row. Pinning it to the left edge with a width of 88 - 20 =
    // 68 makes it end where the nick begins.
    place->SetAnchors({0, 0}, {0, 1});
    place->SetPivot({0, 0.5f});
    place->SetSizeDelta({kPlaceWidth - 20, 0});
    place->SetAnchoredPosition({20, 0});
    // A long nick (or the mapper's with its prefix) takes a second line and is cut at its column.
    GameObject* nickColumn = CreateUiObject("NickColumn", parts.row->transform());
    RectTransform* column = RectOf(nickColumn);
    column->StretchToParent();
    column->SetOffsetMin({kPlaceWidth, 4});
    column->SetOffsetMax({-ColumnsWidth(columns), -4});
    nickColumn->AddComponent<RectMask>();
    parts.nick = Cell("Nick", nickColumn->transform(), TextRole::Caption, kText, TextAnchor::MiddleLeft, 0, 0, false);
    parts.nick->fontSize = 30;
    parts.nick->fontStyle = FontStyle::Bold;
    parts.nick->horizontalOverflow = HorizontalWrapMode::Wrap;
    parts.nick->lineSpacing = 0.9f;
    for (std::size_t i = 0; i < columns.size(); ++i)
        parts.cells.push_back(Cell(columns[i].name, parts.row->transform(), TextRole::Caption, kText,
                                   TextAnchor::MiddleRight, 0, ColumnRight(columns, i), true, columns[i].width));
    return parts;
}

// The default colours repeat those Row builds with, so an ordinary row looks the same after
// Refresh has coloured it.
RowColors Colors() {
    RowColors c;
    c.defaultBodyColor = Color32(kSurfaceRaised);
    c.defaultBorderColor = Color32(kOutline);
    c.defaultTextColor = Color32(kText);
    c.selectedBodyColor = Color32(Hex(0x1B3556));
    c.selectedBorderColor = Color32(kAccent);
    c.selectedTextColor = Color32(Hex(0x9FD3FF));
    return c;
}

// The scrolling list under the captions; returns its content.
RectTransform* List(Transform* parent, float top) {
    ScrollRect* scroll = controls::MakeScrollView("Rows", parent, {});
    RectTransform* r = RectOf(scroll);
    r->StretchToParent();
    r->SetOffsetMax({0, -top});
    RectTransform* content = controls::ContentOf(scroll);
    // The content must already carry a vertical layout group from MakeScrollView; only its spacing
    // is changed here.
    auto* column = content->GetComponent<VerticalLayoutGroup>();
    column->spacing = kSpace1;
    return content;
}

// Covers the same area as the list and starts hidden; the boards show it while they wait for the
// server.
Text* Status(Transform* parent, float top) {
    Text* t = controls::ThemedText("Status", parent, "", TextRole::Body, kTextMuted, TextAnchor::MiddleCenter);
    RectTransform* r = RectOf(t);
    r->StretchToParent();
    r->SetOffsetMin({kSpace4, kSpace4});
    r->SetOffsetMax({-kSpace4, -top});
    t->gameObject()->SetActive(false);
    return t;
}

}  // namespace

CompactLeaderboard* BuildCompactLeaderboard(Transform* panel) {
    GameObject* root = CreateUiObject("CompactLeaderboard", panel);
    RectOf(root)->StretchToParent();
    Captions(root->transform(), kCompactColumns, 0);
    RectTransform* content = List(root->transform(), 48);
    RowParts row = Row(content, kCompactColumns);
    auto* item = row.row->AddComponent<CompactLeaderboardItem>();
    item->placeText = row.place;
    item->nickText = row.nick;
    item->accuracyText = row.cells[0];
    item->missedText = row.cells[1];
    item->RPText = row.cells[2];
    item->scoreText = row.cells[3];
    item->gradeText = row.cells[4];
    item->gradeText->fontStyle = FontStyle::Bold;
    item->cornerCut = row.cut;
    item->colors = Colors();
    // Hidden once its references are set: as the content's first child it serves as the template,
    // not as an entry.
    row.row->SetActive(false);

    auto* board = root->AddComponent<CompactLeaderboard>();
    board->content = content;
    board->leaderboardText = Status(root->transform(), 48);
    return board;
}

PlayerLeaderboardUI* BuildGlobalLeaderboard(Transform* parent) {
    GameObject* root = CreateUiObject("PlayerLeaderboard", parent);
    RectOf(root)->StretchToParent();
    // Added before the button is made, because the click handler needs the page to refer to.
    auto* page = root->AddComponent<PlayerLeaderboardUI>();

    GameObject* header = CreateUiObject("Header", root->transform());
    RectTransform* h = RectOf(header);
    h->SetAnchors({0, 1}, {1, 1});
    h->SetPivot({0.5f, 1});
    h->SetSizeDelta({0, kButtonHeight});
    h->SetAnchoredPosition({0, 0});
    Text* icon = controls::Icon("Icon", header->transform(), icons::kLeaderboard, kTitleSize, kAccent);
    RectTransform* iconRect = RectOf(icon);
    iconRect->SetAnchors({0, 0.5f}, {0, 0.5f});
    iconRect->SetPivot({0, 0.5f});
    iconRect->SetAnchoredPosition({0, 0});
    Text* title = controls::ThemedText("Title", header->transform(), Localization::Get("Leaderboard.Title"),
                                       TextRole::Title, kText);
    title->horizontalOverflow = HorizontalWrapMode::Overflow;
    RectTransform* titleRect = RectOf(title);
    titleRect->StretchToParent();
    titleRect->SetOffsetMin({kTitleSize + kSpace3, 0});
    // Keeps the title 20 clear of the button, which is 400 wide.
    titleRect->SetOffsetMax({-420, 0});
    Button* show = controls::ThemedButton("ShowButton", header->transform(), Localization::Get("Leaderboard.Show"),
                                          controls::ButtonKind::Secondary, icons::kRefresh, {400, kButtonHeight});
    RectTransform* showRect = RectOf(show);
    showRect->SetAnchors({1, 0.5f}, {1, 0.5f});
    showRect->SetPivot({1, 0.5f});
    showRect->SetAnchoredPosition({0, 0});
    // The handler holds a Ref and tests it, so a click that comes after the page is destroyed does
    // nothing.
    Ref<PlayerLeaderboardUI> ref(page);
    show->onClick.AddListener([ref] {
        if (ref) ref->OnShowBtnClick();
    });

    float top = kButtonHeight + kSpace4;
    Captions(root->transform(), kGlobalColumns, top);
    RectTransform* content = List(root->transform(), top + 48);
    RowParts row = Row(content, kGlobalColumns);
    auto* item = row.row->AddComponent<LeaderboardUIItem>();
    item->placeText = row.place;
    item->nickText = row.nick;
    item->accuracyText = row.cells[0];
    item->playedTimesText = row.cells[1];
    item->RPText = row.cells[2];
    item->RPText->fontStyle = FontStyle::Bold;
    item->scoreText = row.cells[3];
    item->cornerCut = row.cut;
    item->colors = Colors();
    row.row->SetActive(false);

    page->content = content;
    page->leaderboardText = Status(root->transform(), top + 48);
    return page;
}

}  // namespace InGame::Leaderboard
