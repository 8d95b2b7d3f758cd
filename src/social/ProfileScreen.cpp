// The profile page and its editor, the account message window and the desktop's picture window.
#include <cmath>

#include "engine/core/Localization.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/ThemedControls.h"
#include "net/WebAPI.h"
#include "platform/device/PicturePicker.h"
#include "social/AccountUI.h"
#include "social/FriendsUI.h"
#include "social/ProfileEditUI.h"
#include "social/ProfileUI.h"
#include "social/SocialScreens.h"
#include "social/SocialStyle.h"

namespace social {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using Multiplayer::Accounts::AccountUI;
using style::Anchored;
using style::Pinned;

namespace {

std::string L(const char* key) { return Localization::Get(key); }

// Cells of a grid as wide as its columns can share.
class FitColumns : public Component {
public:
    // The grid is resized from outside, so both it and this component are expected on the same
    // object, whose width is measured.
    Ref<GridLayoutGroup> grid;
    // ProfileLayout switches this between 2 and 3. It is a divisor below and must stay at least 1.
    int columns = 3;
    float cellHeight = 160;
    void LateUpdate() override {
        if (!grid) return;
        // Written every frame, so this component owns the column count. Setting constraintCount
        // directly on the grid would last until the next LateUpdate.
        grid->constraintCount = columns;
        float width = RectOf(this)->width();
        // Before the first layout pass the width can still be zero, which would give cells of
        // negative size.
        if (width <= 0) return;
        // The gaps between columns come off first and the rest is shared. With a width of 900, a
        // gap of 12 and 3 columns, a cell is (900 - 24) / 3 = 292 wide.
        float cell = (width - grid->spacing.x * (columns - 1)) / columns;
        // Differences of up to half a unit are ignored, so rounding does not set off a new layout
        // each frame. The height is written along with the width, so a changed cellHeight alone
        // waits for the next change of width.
        if (std::fabs(cell - grid->cellSize.x) > 0.5f) grid->cellSize = {cell, cellHeight};
    }
};

// The header beside the statistics (landscape) or above them (portrait).
class ProfileLayout : public OrientationLayout {
public:
    // BuildProfilePage, BuildView and BuildEditor fill these in one by one while they create the
    // parts. Each is tested before use, so a change of orientation during or before that does no
    // harm.
    Ref<RectTransform> header, body, editBody, identity, buttons, avatar;
    // Held as a plain Component and cast back to FitColumns when the orientation changes.
    Ref<Component> stats;
    void OnResolutionChange(bool isVertical) override {
        if (isVertical) {
            // In portrait the header hangs from the top edge and reaches 700 down. The body and
            // the editor begin kSpace3 below that and run to the bottom, and both get the same
            // rectangle because they take turns on the screen.
            Place(header, {0, 1}, {1, 1}, {kSpace4, -700}, {-kSpace4, -kSpace4});
            Place(body, {0, 0}, {1, 1}, {kSpace4, 0}, {-kSpace4, -700 - kSpace3});
            Place(editBody, {0, 0}, {1, 1}, {kSpace4, 0}, {-kSpace4, -700 - kSpace3});
            Place(identity, {0, 0}, {1, 1}, {kSpace6, 150}, {-kSpace6, -120});
            Place(buttons, {0, 0}, {1, 0}, {kSpace6, kSpace4}, {-kSpace6, kSpace4 + 104});
        } else {
            // In landscape the split is at 36 percent of the width: the header takes the left part
            // and the body or editor the right. The two anchors of 0.36 have to match, or the
            // halves would overlap or drift apart.
            Place(header, {0, 0}, {0.36f, 1}, {kSpace4, kSpace4}, {-kSpace2, -kSpace4});
            Place(body, {0.36f, 0}, {1, 1}, {kSpace2, 0}, {-kSpace4, -kSpace4});
            Place(editBody, {0.36f, 0}, {1, 1}, {kSpace2, 0}, {-kSpace4, -kSpace4});
            Place(identity, {0, 0}, {1, 1}, {kSpace4, 380}, {-kSpace4, -140});
            // The strip is 330 high here against 104 in portrait. Three buttons of 104 stacked in
            // one column take 312 of it, which leaves 18 for the gaps between them.
            Place(buttons, {0, 0}, {1, 0}, {kSpace4, kSpace4}, {-kSpace4, kSpace4 + 330});
        }
        if (buttons)
            if (auto* grid = buttons->GetComponent<GridLayoutGroup>()) {
                grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
                // ButtonsFit reads this count as the most buttons per row: three beside each other
                // in portrait, one per row in landscape.
                grid->constraintCount = isVertical ? 3 : 1;
            }
        // The count goes to FitColumns and not to the grid, since FitColumns overwrites the grid's
        // own count every frame. A null or different component makes the cast give null and is
        // skipped.
        if (auto* fit = dynamic_cast<FitColumns*>(stats.get())) fit->columns = isVertical ? 2 : 3;
        if (identity)
            if (auto* column = identity->GetComponent<VerticalLayoutGroup>())
                column->childAlignment = isVertical ? TextAnchor::LowerLeft : TextAnchor::MiddleCenter;
    }

private:
    static void Place(const Ref<RectTransform>& r, Vector2 min, Vector2 max, Vector2 offMin, Vector2 offMax) {
        // A part that has not been built yet is passed over.
        if (r) Anchored(r->gameObject(), min, max, offMin, offMax);
    }
};

// The buttons of the header in a grid that centres the ones shown.
class ButtonsFit : public Component {
public:
    Ref<GridLayoutGroup> grid;
    void LateUpdate() override {
        if (!grid) return;
        RectTransform* r = RectOf(this);
        // Until ProfileLayout has set a fixed column count, three per row is assumed.
        int columns = grid->constraint == GridLayoutGroup::Constraint::FixedColumnCount ? grid->constraintCount : 3;
        int shown = 0;
        // Which buttons are shown changes with the profile's state, so they are counted anew each
        // frame. Hidden children take no cell and are left out.
        for (int i = 0; i < r->childCount(); ++i)
            if (r->GetChild(i)->gameObject()->activeSelf()) ++shown;
        // Fewer buttons than columns share the full width. With two shown of three columns, a
        // width of 620 and a gap of 20, each is (620 - 20) / 2 = 300 wide. The lower bound of 1
        // avoids a division by zero when none is shown.
        int perRow = std::max(1, std::min(columns, shown));
        float width = (r->width() - grid->spacing.x * (perRow - 1)) / perRow;
        // The floor of 10 keeps a cell from becoming zero or negative while the strip has no width
        // yet.
        Vector2 cell{std::max(width, 10.0f), 104};
        // Assigned on a change alone, so an unchanged strip does not touch the grid every frame.
        if (cell != grid->cellSize) grid->cellSize = cell;
    }
};

Text* Caption(const std::string& name, Transform* parent, const std::string& text, Color color = kTextMuted) {
    Text* t = controls::ThemedText(name, parent, text, TextRole::Caption, color);
    // A caption runs past its box by default instead of wrapping. Callers with longer text, such
    // as the hint of the path window, set wrapping again.
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    return t;
}

LayoutElement* Height(GameObject* o, float height) {
    // Some controls already carry a LayoutElement; that one is reused, so an object does not end
    // up with two that disagree.
    auto* e = o->GetComponent<LayoutElement>();
    if (!e) e = o->AddComponent<LayoutElement>();
    e->preferredHeightValue = height;
    // The minimum equals the preferred height, so a crowded column cannot squeeze the row below
    // it.
    e->minHeightValue = height;
    return e;
}

template <class T>
LayoutElement* Height(T* c, float height) {
    // A GameObject pointer fits both overloads, and the plain function is preferred over the
    // template, so this call ends there and does not recurse.
    return Height(c->gameObject(), height);
}

// A rounded card whose children stack in a column.
GameObject* Card(const std::string& name, Transform* parent, float padding = kSpace4) {
    Image* card = controls::Surface(name, parent, {900, 200}, kSurface, kRadius);
    // The card is decoration and takes no pointer input itself, so a drag that starts on it can
    // reach the scroll view around it.
    card->raycastTarget = false;
    auto* column = card->gameObject()->AddComponent<VerticalLayoutGroup>();
    column->padding = Padding{padding, padding, padding, padding};
    column->spacing = kSpace2;
    // Children keep their own heights; spare room is not spread among them.
    column->childForceExpandHeight = false;
    return card->gameObject();
}

// A section title with its icon.
void SectionTitle(Transform* parent, const std::string& title, char32_t icon) {
    GameObject* row = CreateUiObject("Title", parent);
    Height(row, 60);
    auto* line = row->AddComponent<HorizontalLayoutGroup>();
    line->spacing = kSpace2;
    line->childAlignment = TextAnchor::MiddleLeft;
    line->childForceExpandWidth = false;
    line->childForceExpandHeight = false;
    Text* i = controls::Icon("Icon", row->transform(), icon, 44, kAccent);
    // The row does not stretch its children, so the icon states its own 44 by 44 box and the title
    // starts right after it.
    auto* e = i->gameObject()->AddComponent<LayoutElement>();
    e->preferredWidthValue = 44;
    e->preferredHeightValue = 44;
    Text* t = controls::ThemedText("Text", row->transform(), title, TextRole::Heading, kText);
    t->fontStyle = FontStyle::Bold;
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
}

// One statistic: an icon and what it is, its value below.
Text* StatCard(Transform* grid, const std::string& name, char32_t icon, Color tint, const std::string& label) {
    Image* card = controls::Surface(name, grid, {300, 150}, kSurface, kRadius);
    card->raycastTarget = false;
    // The badge is the tint at 16 percent opacity with the icon in full tint on top. A radius of
    // 28 on a 56 box makes it a circle.
    Image* badge = controls::Surface("Badge", card->transform(), {56, 56}, Color(tint.r, tint.g, tint.b, 0.16f), 28);
    badge->raycastTarget = false;
    Pinned(badge, {0, 1}, {kSpace3, -kSpace3});
    Text* i = controls::Icon("Icon", badge->transform(), icon, 34, tint);
    RectOf(i)->StretchToParent();
    Text* caption = Caption("Label", card->transform(), label);
    // The label starts to the right of the badge, past its 56 and a gap, and spans the same 56 in
    // height, so the two line up.
    Anchored(caption, {0, 1}, {1, 1}, {kSpace3 + 56 + kSpace2, -kSpace3 - 56}, {-kSpace3, -kSpace3});
    style::KeepOnOneLine(caption);
    // The dash stands until a value is filled in through the returned text. The value sits in a
    // strip 60 high along the bottom of the card, clear of the badge and label.
    Text* value = controls::ThemedText("Value", card->transform(), "-", TextRole::Heading, kText);
    value->fontSize = 42;
    value->fontStyle = FontStyle::Bold;
    Anchored(value, {0, 0}, {1, 0}, {kSpace3, kSpace2}, {-kSpace3, kSpace2 + 60});
    style::KeepOnOneLine(value);
    return value;
}

// Builds one grade counter, a coloured disc with the letter and the count beside it, and returns
// the count text for the page to fill. The grade also ends the object's name, so "SS" gives
// "GradeSS".
Text* GradeChip(Transform* row, const char* grade, Color color) {
    Image* chip = controls::Surface(std::string("Grade") + grade, row, {200, 96}, kSurface, kRadius);
    chip->raycastTarget = false;
    Image* disc = controls::Surface("Letter", chip->transform(), {64, 64}, color, 32);
    disc->raycastTarget = false;
    Pinned(disc, {0, 0.5f}, {kSpace3, 0});
    // InkOn chooses the letter's colour from the disc's, so the three discs can have different
    // colours without a text colour being passed for each.
    Text* letter = controls::ThemedText("Text", disc->transform(), grade, TextRole::Caption, controls::InkOn(color),
                                        TextAnchor::MiddleCenter);
    letter->fontStyle = FontStyle::Bold;
    RectOf(letter)->StretchToParent();
    Text* count = controls::ThemedText("Count", chip->transform(), "0", TextRole::Heading, kText);
    count->fontStyle = FontStyle::Bold;
    // The count takes what is left of the chip after the 64 wide disc and the gaps on both sides
    // of it.
    Anchored(count, {0, 0}, {1, 1}, {kSpace3 + 64 + kSpace2, 0}, {-kSpace2, 0});
    return count;
}

// A number over its name, in a column of a row.
Text* Figure(Transform* row, const std::string& name, const std::string& label, char32_t icon, Color tint) {
    GameObject* cell = CreateUiObject(name, row);
    auto* column = cell->AddComponent<VerticalLayoutGroup>();
    column->childAlignment = TextAnchor::MiddleCenter;
    column->childForceExpandHeight = false;
    column->spacing = 2;
    Text* i = controls::Icon("Icon", cell->transform(), icon, 40, tint);
    // The three fixed heights, 44, 60 and 36, with two gaps of 2 make 144, which fits the 150 high
    // row that BuildView gives the figures.
    Height(i, 44);
    Text* value =
        controls::ThemedText("Value", cell->transform(), "0", TextRole::Heading, kText, TextAnchor::MiddleCenter);
    value->fontStyle = FontStyle::Bold;
    Height(value, 60);
    Text* caption = Caption("Label", cell->transform(), label);
    caption->alignment = TextAnchor::MiddleCenter;
    Height(caption, 36);
    return value;
}

// A best play: grade, map and mapper with the difficulty, then its numbers.
GameObject* ReplayRowTemplate(Transform* parent) {
    Image* card = controls::Surface("rowTemplate", parent, {900, 132}, kSurfaceRaised, kRadius);
    card->raycastTarget = false;
    GameObject* o = card->gameObject();
    Height(o, 132);
    // The item component gets its text references as the parts are created below, so that it can
    // be filled later without searching for children by name.
    auto* item = o->AddComponent<Profile::ReplayItemUI>();
    Image* badge = controls::Surface("Grade", o->transform(), {84, 84}, Hex(0xFFD84D), 42);
    badge->raycastTarget = false;
    Pinned(badge, {0, 0.5f}, {kSpace3, 0});
    Text* grade =
        controls::ThemedText("Text", badge->transform(), "SS", TextRole::Body, kBackground, TextAnchor::MiddleCenter);
    grade->fontStyle = FontStyle::Bold;
    RectOf(grade)->StretchToParent();
    item->gradeBadge = badge;
    item->gradeText = grade;

    // Width of the numbers block at the right end: 150 + 120 + 100 + 110 = 480. It has to equal
    // the sum of the widths in the columns table below; the map and nick lines end before it by
    // the same figure.
    constexpr float kNumbers = 150 + 120 + 100 + 110;
    // Left edge of the map and nick lines: past the 84 wide grade badge with a gap on either side.
    float left = kSpace3 + 84 + kSpace3;
    Text* map = style::PlainText("Map", o->transform(), "", TextRole::Body, kText);
    map->fontStyle = FontStyle::Bold;
    style::KeepOnOneLine(map);
    // The row is split at half its height. The map name sits at the bottom of the upper half and
    // the nick line at the top of the lower one, so the two read as a pair.
    Anchored(map, {0, 0.5f}, {1, 1}, {left, 0}, {-kNumbers - kSpace3, -kSpace2});
    map->alignment = TextAnchor::LowerLeft;
    item->mapText = map;
    GameObject* by = CreateUiObject("By", o->transform());
    Anchored(by, {0, 0}, {1, 0.5f}, {left, kSpace2}, {-kNumbers - kSpace3, -4});
    auto* line = by->AddComponent<HorizontalLayoutGroup>();
    line->spacing = kSpace2;
    line->childAlignment = TextAnchor::UpperLeft;
    line->childForceExpandWidth = false;
    line->childForceExpandHeight = false;
    Text* nick = style::PlainText("Nick", by->transform(), "", TextRole::Caption, kTextMuted);
    nick->horizontalOverflow = HorizontalWrapMode::Overflow;
    // A flexible width of 0 keeps the nick as wide as its text, so the difficulty follows directly
    // after it.
    nick->gameObject()->AddComponent<LayoutElement>()->flexibleWidthValue = 0;
    item->nickText = nick;
    Text* difficulty = style::PlainText("Difficulty", by->transform(), "", TextRole::Caption, Hex(0xEE8800));
    difficulty->fontStyle = FontStyle::Bold;
    difficulty->horizontalOverflow = HorizontalWrapMode::Overflow;
    item->difficultyText = difficulty;

    GameObject* numbers = CreateUiObject("Numbers", o->transform());
    Anchored(numbers, {1, 0}, {1, 1}, {-kNumbers - kSpace2, 0}, {-kSpace2, 0});
    auto* row = numbers->AddComponent<HorizontalLayoutGroup>();
    row->childForceExpandWidth = false;
    struct Column {
        const char* name;
        const char* label;
        // A pointer to the item's field for this column, which lets one loop build the four cells
        // and still store each text in its own member.
        Ref<Text> Profile::ReplayItemUI::*field;
        Color color;
        float width;
    };
    // A column added or widened here needs the same change in kNumbers, or the cells no longer fit
    // the block reserved for them.
    const Column columns[] = {{"Score", "Social.Score", &Profile::ReplayItemUI::scoreText, kText, 150},
                              {"Accuracy", "Social.AccuracyShort", &Profile::ReplayItemUI::accuracyText, kText, 120},
                              {"Missed", "Social.MissShort", &Profile::ReplayItemUI::missedText, kLeftSaber, 100},
                              {"RP", "Social.RPShort", &Profile::ReplayItemUI::rpText, kAccent, 110}};
    for (const Column& c : columns) {
        GameObject* cell = CreateUiObject(c.name, numbers->transform());
        // The row does not stretch its cells, so these widths hold and the columns line up from
        // one play to the next.
        cell->AddComponent<LayoutElement>()->preferredWidthValue = c.width;
        Text* value =
            controls::ThemedText("Value", cell->transform(), "0", TextRole::Body, c.color, TextAnchor::MiddleCenter);
        value->fontSize = 32;
        value->fontStyle = FontStyle::Bold;
        value->horizontalOverflow = HorizontalWrapMode::Overflow;
        // The value takes the upper 55 percent of the cell and its caption the lower 45 percent.
        Anchored(value, {0, 0.45f}, {1, 1}, {0, 0}, {0, -kSpace2});
        Text* caption = Caption("Label", cell->transform(), L(c.label), kTextFaint);
        caption->fontSize = kSmallSize;
        caption->alignment = TextAnchor::MiddleCenter;
        Anchored(caption, {0, 0}, {1, 0.45f}, {0, kSpace2}, {0, 0});
        // Stores the text in the member this table row names, for example rpText for the last one.
        item->*c.field = value;
    }
    return o;
}

Button* HeaderButton(Transform* parent, const std::string& name, const std::string& label, char32_t icon,
                     controls::ButtonKind kind) {
    // The size is a starting value. In the header the grid gives the button its cell, whose width
    // ButtonsFit works out; the height of 104 is the same in both.
    return controls::ThemedButton(name, parent, label, kind, icon, {320, 104});
}

// The page's view: statistics, grades, published maps and best plays.
void BuildView(Profile::ProfileUI* ui, Transform* page, ProfileLayout* layout) {
    ScrollRect* scroll = controls::MakeScrollView("Body", page, {});
    layout->body = RectOf(scroll);
    // BuildEditor copies this into the editor's viewBody, so the view has to be built before the
    // editor.
    ui->body = scroll->gameObject();
    RectTransform* content = controls::ContentOf(scroll);
    auto* column = content->GetComponent<VerticalLayoutGroup>();
    column->spacing = kSpace3;
    column->padding = Padding{0, 0, 0, kSpace6};

    GameObject* stats = CreateUiObject("Stats", content);
    auto* grid = stats->AddComponent<GridLayoutGroup>();
    grid->spacing = {kSpace2, kSpace2};
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 3;
    // A first size until FitColumns has seen a real width. From then on the width is computed and
    // the height comes from its cellHeight, set to the same 150 below.
    grid->cellSize = {300, 150};
    auto* fit = stats->AddComponent<FitColumns>();
    fit->grid = grid;
    fit->cellHeight = 150;
    // ProfileLayout reaches the column count through this component when the orientation changes.
    layout->stats = fit;
    ui->shortStatLayout = grid;
    ui->placeText = StatCard(stats->transform(), "Place", icons::kLeaderboard, kWarning, L("Social.Place"));
    ui->inGameText = StatCard(stats->transform(), "PlayTime", social::glyphs::kTimer, kAccent, L("Social.PlayTime"));
    ui->RPText = StatCard(stats->transform(), "RP", social::glyphs::kTrending, kSuccess, L("Social.RP"));
    ui->accuracyText =
        StatCard(stats->transform(), "Accuracy", social::glyphs::kAccuracy, kLeftSaber, L("Social.Accuracy"));
    ui->scoreText = StatCard(stats->transform(), "Score", icons::kStar, kWarning, L("Social.Score"));
    ui->hitText = StatCard(stats->transform(), "Hits", icons::kFlash, kAccent, L("Social.Hits"));

    GameObject* grades = CreateUiObject("Grades", content);
    // The same 96 as the chips; the row shares its width among the three of them.
    Height(grades, 96);
    auto* gradeRow = grades->AddComponent<HorizontalLayoutGroup>();
    gradeRow->spacing = kSpace2;
    ui->GradeTextSS = GradeChip(grades->transform(), "SS", Hex(0xFFD84D));
    ui->GradeTextS = GradeChip(grades->transform(), "S", Hex(0xFFB13D));
    ui->GradeTextA = GradeChip(grades->transform(), "A", Hex(0x41E08A));

    GameObject* published = Card("Published", content);
    SectionTitle(published->transform(), L("Social.PublishedMaps"), social::glyphs::kLibraryMusic);
    GameObject* figures = CreateUiObject("Figures", published->transform());
    Height(figures, 150);
    figures->AddComponent<HorizontalLayoutGroup>();
    ui->publishedMapsText = Figure(figures->transform(), "Maps", L("Social.Maps"), social::glyphs::kMap, kAccent);
    ui->publishedPlayText = Figure(figures->transform(), "Plays", L("Social.Plays"), icons::kPlay, kSuccess);
    ui->publishedLikesText = Figure(figures->transform(), "Likes", L("Social.Likes"), icons::kFavorite, kLeftSaber);

    GameObject* best = Card("BestPlays", content);
    SectionTitle(best->transform(), L("Social.BestPlays"), social::glyphs::kTrophy);
    GameObject* rows = CreateUiObject("Rows", best->transform());
    auto* rowColumn = rows->AddComponent<VerticalLayoutGroup>();
    rowColumn->spacing = kSpace2;
    rowColumn->childForceExpandHeight = false;
    // The pattern row is the first child of Rows and stays hidden, so its placeholder grade "SS"
    // and zeros are not seen as a result.
    ReplayRowTemplate(rows->transform())->SetActive(false);
    ui->bestReplaysContent = rows->transform();
    Text* none = Caption("NoBestResults", best->transform(), L("Social.NoBestPlays"));
    none->alignment = TextAnchor::MiddleCenter;
    Height(none, 90);
    // Hidden at first, so an empty list is not announced before the plays have been looked at.
    none->gameObject()->SetActive(false);
    ui->noBestResultsText = none->gameObject();
}

// A section of the editor: title, then its rows.
GameObject* EditSection(Transform* content, const std::string& name, const std::string& title, char32_t icon) {
    GameObject* card = Card(name, content);
    SectionTitle(card->transform(), title, icon);
    return card;
}

GameObject* Line(Transform* parent, const std::string& name, float height = 104) {
    GameObject* row = CreateUiObject(name, parent);
    Height(row, height);
    auto* line = row->AddComponent<HorizontalLayoutGroup>();
    line->spacing = kSpace2;
    // Fields and buttons in the row are stretched to its full height, which lines up their edges.
    line->childForceExpandHeight = true;
    return row;
}

Button* Action(Transform* parent, const std::string& name, const std::string& label, char32_t icon,
               controls::ButtonKind kind = controls::ButtonKind::Primary, float width = 0) {
    // A width of 0 means no fixed width: the button starts at 420 and the layout around it
    // decides. The code button passes 340 and keeps exactly that.
    Button* b = controls::ThemedButton(name, parent, label, kind, icon, {width > 0 ? width : 420, 104});
    auto* e = b->gameObject()->GetComponent<LayoutElement>();
    if (width > 0) {
        // ThemedButton is relied on for the LayoutElement. Equal minimum and preferred widths with
        // no flexible share keep the button from growing or shrinking beside a field that
        // stretches.
        e->preferredWidthValue = width;
        e->minWidthValue = width;
        e->flexibleWidthValue = 0;
    }
    return b;
}

void BuildEditor(Profile::ProfileUI* page, Profile::ProfileEditUI* editor, Transform* pageRoot, ProfileLayout* layout) {
    ScrollRect* scroll = controls::MakeScrollView("EditBody", pageRoot, {});
    layout->editBody = RectOf(scroll);
    page->editBody = scroll->gameObject();
    editor->body = scroll->gameObject();
    // Open hides the view when it shows the editor, so it needs both bodies. page->body is set by
    // BuildView, which must have run already.
    editor->viewBody = page->body;
    RectTransform* content = controls::ContentOf(scroll);
    auto* column = content->GetComponent<VerticalLayoutGroup>();
    column->spacing = kSpace3;
    column->padding = Padding{0, 0, 0, kSpace6};
    // The click listeners share this Ref and test it, so a press after the editor is gone is
    // ignored.
    Ref<Profile::ProfileEditUI> ref = editor;

    GameObject* password = EditSection(content, "Password", L("Social.Password"), social::glyphs::kKey);
    using Type = InputField::ContentType;
    editor->currentPasswordField =
        style::Field("CurrentPassword", password->transform(), L("Social.CurrentPassword"), Type::Password);
    editor->password1Field =
        style::Field("NewPassword", password->transform(), L("Social.NewPassword"), Type::Password);
    editor->password2Field =
        style::Field("RepeatPassword", password->transform(), L("Social.RepeatPassword"), Type::Password);
    Action(password->transform(), "ChangePassword", L("Social.ChangePassword"), icons::kCheck)
        ->onClick.AddListener([ref] {
            if (ref) ref->OnPasswordChangeBtnClick();
        });

    GameObject* email = EditSection(content, "Email", L("Social.Email"), social::glyphs::kMail);
    GameObject* current = Line(email->transform(), "Current", 56);
    // Without stretching, the address follows the 260 wide label instead of starting halfway
    // across the row.
    current->GetComponent<HorizontalLayoutGroup>()->childForceExpandWidth = false;
    Text* currentLabel = Caption("Label", current->transform(), L("Social.CurrentEmail"));
    currentLabel->gameObject()->AddComponent<LayoutElement>()->preferredWidthValue = 260;
    // Shows a dash until Open writes the account's address, or a dash again if there is none.
    Text* currentEmail = style::PlainText("CurrentEmail", current->transform(), "-", TextRole::Body, kText);
    currentEmail->fontStyle = FontStyle::Bold;
    editor->currentEmailText = currentEmail;
    editor->newEmailField = style::Field("NewEmail", email->transform(), L("Social.NewEmail"), Type::EmailAddress);
    GameObject* codeLine = Line(email->transform(), "CodeLine");
    editor->codeField = style::Field("Code", codeLine->transform(), L("Social.Code"), Type::Standard, {300, 104});
    // The code field takes the width that the fixed send button leaves over.
    editor->codeField->gameObject()->GetComponent<LayoutElement>()->flexibleWidthValue = 1;
    Action(codeLine->transform(), "SendCode", L("Social.SendCode"), social::glyphs::kSend,
           controls::ButtonKind::Secondary, 340)
        ->onClick.AddListener([ref] {
            if (ref) ref->OnEmailChangeCodeBtnClick();
        });
    // The whole line is switched, so the code field and its send button appear and vanish together
    // for accounts with and without an address.
    editor->newEmailCodeLine = codeLine;
    Action(email->transform(), "ChangeEmail", L("Social.ChangeEmail"), icons::kCheck)->onClick.AddListener([ref] {
        if (ref) ref->OnEmailChangeBtnClick();
    });

    GameObject* pictures = EditSection(content, "Pictures", L("Social.Pictures"), social::glyphs::kImage);
    GameObject* buttons = Line(pictures->transform(), "Buttons");
    Action(buttons->transform(), "Avatar", L("Social.ChangeAvatar"), icons::kPerson, controls::ButtonKind::Secondary)
        ->onClick.AddListener([ref] {
            if (ref) ref->OnAvatarBtnClick();
        });
    Action(buttons->transform(), "Background", L("Social.ChangeBackground"), social::glyphs::kWallpaper,
           controls::ButtonKind::Secondary)
        ->onClick.AddListener([ref] {
            if (ref) ref->OnBackgroundBtnClick();
        });
    // The page starts in the view; Open turns the editor on and the view off.
    scroll->gameObject()->SetActive(false);
}

// Draws the picture used behind a profile without its own background. The static is filled on the
// first call and the same texture is handed out afterwards, so the pixels are computed once.
std::shared_ptr<Texture> DefaultBackground() {
    static const std::shared_ptr<Texture> texture = [] {
        constexpr int w = 96, h = 48;
        auto t = std::make_shared<Texture>(w, h);
        Color a = Hex(0x1B2A55), b = Hex(0x3A1640), c = Hex(0x0E3B4F);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Dividing by w - 1 and h - 1 makes the last column and row reach exactly 1: x =
                // 95 of 96 gives u = 1.
                float u = x / float(w - 1), v = y / float(h - 1);
                // The sine is moved from the range -1 to 1 into 0 to 1, so it can serve as a
                // mixing share.
                float wave = 0.5f + 0.5f * std::sin(u * 5.0f + v * 2.0f);
                // Left to right the colour goes from a to b. The next line then pulls it towards c
                // by wave times v, so row 0 stays a plain blend. At x = 0, y = 47 the wave is 0.5
                // + 0.5 * sin(2), about 0.95, and the pixel is nearly c.
                Color m(a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, 1);
                Color k(m.r + (c.r - m.r) * wave * v, m.g + (c.g - m.g) * wave * v, m.b + (c.b - m.b) * wave * v, 1);
                t->SetPixel(x, y, Color32(k));
            }
        t->Apply();
        return t;
    }();
    return texture;
}

}  // namespace

// Builds the whole page hidden and returns it. The components are created first, because the
// builders that follow store their parts in them. A null account is accepted: the page is built
// all the same and the links back from the account are left out.
Profile::ProfileUI* BuildProfilePage(Transform* parent, AccountUI* account, FriendsUI* friends) {
    GameObject* root = CreateUiObject("ProfilePage", parent);
    RectOf(root)->StretchToParent();
    root->AddComponent<Image>()->color = kBackground;
    auto* group = root->AddComponent<CanvasGroup>();
    auto* ui = root->AddComponent<Profile::ProfileUI>();
    auto* editor = root->AddComponent<Profile::ProfileEditUI>();
    auto* layout = root->AddComponent<ProfileLayout>();
    ui->page = root;
    ui->editui = editor;
    ui->friendsUI = friends;
    ui->accountUI = account;
    ui->defaultBackground = DefaultBackground();
    // The page and its editor refer to each other and both to the account, so replies that reach
    // the account can be passed to the editor and a new picture can be shown on the page.
    editor->ui = account;
    editor->profile = ui;
    (void)group;

    auto* animator = root->AddComponent<UiAnimator>();
    AnimationState show{"Show", {}};
    Tween fade;
    fade.property = Tween::Property::Alpha;
    // The fade starts from 0 whatever the alpha is at that moment, so reopening the page fades it
    // in again. Alpha is carried in the first of the four values.
    fade.fromCurrent = false;
    fade.from = {0, 0, 0, 0};
    fade.to = {1, 0, 0, 0};
    fade.duration = 0.2f;
    show.tweens.push_back(fade);
    animator->AddState(show);
    ui->anim = animator;

    // ---- the header: background, avatar, nick, online state and buttons
    Image* header = controls::Surface("Header", root->transform(), {}, kSurface, kRadiusLarge);
    // The mask clips the background picture to the header's rounded shape.
    header->gameObject()->AddComponent<Mask>();
    layout->header = RectOf(header);
    ui->header = RectOf(header);
    // Later siblings are drawn over earlier ones, so the order of creation matters: picture,
    // shade, then the back button, the identity block and the buttons.
    auto* background = CreateUiObject("Background", header->transform())->AddComponent<RawImage>();
    background->raycastTarget = false;
    ui->backgroundImage = background;
    // Ink stays readable over any picture.
    Image* shade = CreateUiObject("Shade", header->transform())->AddComponent<Image>();
    // A dark layer at half opacity between the picture and the texts.
    shade->color = Hex(0x0B0E1A, 0.5f);
    shade->raycastTarget = false;
    RectOf(shade)->StretchToParent();

    Button* back =
        controls::IconButton("Back", header->transform(), icons::kArrowBack, 96, controls::ButtonKind::Ghost);
    Pinned(back, {0, 1}, {kSpace3, -kSpace3});
    // The listeners of the header buttons share this Ref and do nothing once the page is gone.
    Ref<Profile::ProfileUI> ref = ui;
    back->onClick.AddListener([ref] {
        if (ref) ref->Close();
    });

    GameObject* identity = CreateUiObject("Identity", header->transform());
    layout->identity = RectOf(identity);
    auto* identityColumn = identity->AddComponent<VerticalLayoutGroup>();
    identityColumn->spacing = kSpace2;
    identityColumn->childForceExpandHeight = false;
    // Without stretching, the avatar keeps its 200 square and the lines below it their own widths;
    // ProfileLayout sets where the column as a whole sits.
    identityColumn->childForceExpandWidth = false;
    identityColumn->childControlWidth = true;
    identityColumn->childAlignment = TextAnchor::LowerLeft;
    style::AvatarView* avatar = style::Avatar("Avatar", identity->transform(), 200, true);
    ui->avatarImage = avatar;
    GameObject* nickLine = CreateUiObject("NickLine", identity->transform());
    Height(nickLine, 84);
    auto* nickRow = nickLine->AddComponent<HorizontalLayoutGroup>();
    nickRow->spacing = kSpace2;
    nickRow->childAlignment = TextAnchor::MiddleLeft;
    nickRow->childForceExpandWidth = false;
    nickRow->childForceExpandHeight = false;
    Text* nick = style::PlainText("Nick", nickLine->transform(), "", TextRole::Title, kText);
    nick->fontStyle = FontStyle::Bold;
    nick->horizontalOverflow = HorizontalWrapMode::Overflow;
    ui->nickText = nick;
    GameObject* dev = controls::Pill("DevIcon", nickLine->transform(), "DEV", Hex(0x0077FF), 52);
    // Off until the page decides that the shown profile has the mark.
    dev->SetActive(false);
    ui->devIcon = dev;
    GameObject* onlineLine = CreateUiObject("OnlineLine", identity->transform());
    Height(onlineLine, 44);
    auto* onlineRow = onlineLine->AddComponent<HorizontalLayoutGroup>();
    onlineRow->spacing = kSpace2;
    onlineRow->childAlignment = TextAnchor::MiddleLeft;
    onlineRow->childForceExpandWidth = false;
    onlineRow->childForceExpandHeight = false;
    Image* dot = CreateUiObject("OnlineCircle", onlineLine->transform())->AddComponent<Image>();
    dot->sprite = shapes::Disc();
    dot->color = kSuccess;
    dot->raycastTarget = false;
    auto* dotSize = dot->gameObject()->AddComponent<LayoutElement>();
    dotSize->preferredWidthValue = dotSize->preferredHeightValue = 22;
    ui->onlineCircle = dot->gameObject();
    Text* online = style::PlainText("OnlineText", onlineLine->transform(), "", TextRole::Caption, kSuccess);
    online->horizontalOverflow = HorizontalWrapMode::Overflow;
    ui->onlineText = online;

    GameObject* buttons = CreateUiObject("Buttons", header->transform());
    layout->buttons = RectOf(buttons);
    auto* buttonGrid = buttons->AddComponent<GridLayoutGroup>();
    buttonGrid->spacing = {kSpace2, kSpace2};
    buttonGrid->childAlignment = TextAnchor::LowerCenter;
    // Works on the grid of the same strip: it counts the strip's visible children and sizes the
    // cells to fill its width.
    buttons->AddComponent<ButtonsFit>()->grid = buttonGrid;
    // All five buttons are created side by side, and the page shows those that suit the profile
    // and mode. ButtonsFit adapts the row to whatever is active.
    ui->addFriendBtn = HeaderButton(buttons->transform(), "AddFriend", L("Social.AddFriend"),
                                    social::glyphs::kPersonAdd, controls::ButtonKind::Primary);
    ui->removeFriendBtn = HeaderButton(buttons->transform(), "RemoveFriend", L("Social.RemoveFriend"),
                                       social::glyphs::kPersonRemove, controls::ButtonKind::Secondary);
    ui->editBtn = HeaderButton(buttons->transform(), "Edit", L("Social.Edit"), social::glyphs::kEdit,
                               controls::ButtonKind::Secondary);
    ui->endEditBtn =
        HeaderButton(buttons->transform(), "EndEdit", L("Social.Done"), icons::kCheck, controls::ButtonKind::Primary);
    ui->logoutBtn = HeaderButton(buttons->transform(), "LogOut", L("Social.LogOut"), social::glyphs::kLogout,
                                 controls::ButtonKind::Ghost);
    ui->addFriendBtn->onClick.AddListener([ref] {
        if (ref) ref->OnAddFriendBtnClick();
    });
    ui->removeFriendBtn->onClick.AddListener([ref] {
        if (ref) ref->OnRemoveFriendBtnClick();
    });
    ui->editBtn->onClick.AddListener([ref] {
        if (ref) ref->OnEditBtnClick();
    });
    ui->endEditBtn->onClick.AddListener([ref] {
        if (ref) ref->OnEndEditBtnClick();
    });
    ui->logoutBtn->onClick.AddListener([ref] {
        if (ref) ref->OnLogoutBtnClick();
    });

    // The view comes first because BuildEditor reads ui->body from it.
    BuildView(ui, root->transform(), layout);
    BuildEditor(ui, editor, root->transform(), layout);
    // The two bodies were added after the header, so it is moved to the end to be drawn over them
    // where they meet.
    header->transform()->SetAsLastSibling();

    if (account) {
        account->profileUI = ui;
        account->profileEditUI = editor;
    }
    // The session downloads the own pictures through the game server's picture pages.
    AccountUI::SetPictureFetch([](const std::string& nick, AccountUI::OwnPicture picture,
                                  std::function<void(std::vector<uint8_t>)> done, std::function<void(std::string)>) {
        // Keeps its own copy of done, which has to live until the download finishes. The fetch
        // captures nothing of the page, so it stays usable after the page is destroyed.
        auto handOver = [done](const Web::WebAPI::Bytes& bytes) {
            if (done) done(bytes);
        };
        if (picture == AccountUI::OwnPicture::Avatar)
            Web::WebAPI::GetAvatar(nick, handOver, true);
        else
            Web::WebAPI::GetBackground(nick, handOver, true);
    });
    // Hidden once everything is linked; opening the page is left to its callers.
    root->SetActive(false);
    return ui;
}

void BuildMessageWindow(Transform* parent, AccountUI* account) {
    controls::WindowParts window =
        controls::Window("AccountMessage", parent, L("Social.Message"), {860, 520}, icons::kInfo);
    Text* body = controls::ThemedText("Body", window.body, "", TextRole::Body, kText, TextAnchor::UpperLeft);
    body->horizontalOverflow = HorizontalWrapMode::Wrap;
    // Leaves 130 free at the bottom for the 104 high button, so a text that fills the box still
    // ends 26 above it.
    Anchored(body, {0, 0}, {1, 1}, {0, 130}, {0, 0});
    Button* ok =
        controls::ThemedButton("Ok", window.body, L("Social.Ok"), controls::ButtonKind::Primary, 0, {320, 104});
    Pinned(ok, {0.5f, 0});
    Ref<GameObject> root = window.root;
    ok->onClick.AddListener([root] {
        if (root) root->SetActive(false);
    });
    window.root->SetActive(false);
    if (account) {
        // The account gets the window and its text, which is all it needs to show a message; the
        // Ok button hides the window without involving the account.
        account->messageWindow = window.root;
        account->messageBodyText = body;
    }
}

void BuildPicturePathWindow(Transform* parent) {
    // The title is left empty because each request brings its own heading, such as the one for an
    // avatar or a background.
    controls::WindowParts window = controls::Window("PicturePath", parent, "", {1000, 560}, social::glyphs::kFolder);
    Text* hint = Caption("Hint", window.body, L("Social.PicturePathHint"));
    hint->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(hint, {0, 1}, {1, 1}, {0, -70}, {0, 0});
    CustomInputField* field = style::Field("Path", window.body, "/home/...", InputField::ContentType::Standard);
    // From 86 to 190 below the top is a field 104 high, 16 under the hint, which ends at 70.
    Anchored(field, {0, 1}, {1, 1}, {0, -190}, {0, -86});
    GameObject* row = CreateUiObject("Buttons", window.body);
    Anchored(row, {0, 0}, {1, 0}, {0, 0}, {0, 104});
    auto* line = row->AddComponent<HorizontalLayoutGroup>();
    line->spacing = kSpace3;
    line->childAlignment = TextAnchor::MiddleRight;
    line->childForceExpandWidth = false;
    Button* cancel = controls::ThemedButton("Cancel", row->transform(), L("Social.Cancel"), controls::ButtonKind::Ghost,
                                            0, {300, 104});
    Button* choose = controls::ThemedButton("Choose", row->transform(), L("Social.Choose"),
                                            controls::ButtonKind::Primary, 0, {300, 104});
    // The row does not stretch its children, so both buttons state the same width.
    for (Button* b : {cancel, choose}) b->gameObject()->GetComponent<LayoutElement>()->preferredWidthValue = 300;

    // The answer waiting for the player's choice; one at a time.
    struct Pending {
        platform::device::GalleryPicker::Done done;
    };
    // Shared by the button listeners and the chooser, which outlive this function; the last one to
    // go frees it.
    auto pending = std::make_shared<Pending>();
    Ref<GameObject> root = window.root;
    Ref<CustomInputField> pathField = field;
    Ref<Text> title = window.title;
    auto answer = [pending, root](std::optional<std::string> path) {
        if (root) root->SetActive(false);
        // The callback is taken out before it is called, so it may ask for another picture at once
        // without that new request being wiped. A second answer to the same request, say from the
        // field and then from Choose, finds nothing to call. The explicit null is needed because a
        // moved-from function has no guaranteed state.
        auto done = std::move(pending->done);
        pending->done = nullptr;
        if (done) done(std::move(path));
    };
    cancel->onClick.AddListener([answer] { answer(std::nullopt); });
    choose->onClick.AddListener([answer, pathField] {
        std::string path = pathField ? pathField->text() : std::string();
        // An empty path keeps the window open and the request waiting.
        if (path.empty()) return;
        answer(path);
    });
    field->onEndEdit.AddListener([answer](const std::string& path) {
        if (!path.empty()) answer(path);
    });
    platform::device::GalleryPicker::SetChooser(
        [pending, root, title, pathField](const std::string& heading, const std::string&,
                                          platform::device::GalleryPicker::Done done) {
            // With the window destroyed the request is answered at once with no choice, so the
            // caller is not left waiting.
            if (!root) {
                if (done) done(std::nullopt);
                return;
            }
            // A new request ends the one before it with no choice.
            if (auto before = std::move(pending->done)) before(std::nullopt);
            // Stored before the window appears, so an answer given there finds its callback.
            pending->done = std::move(done);
            if (title) title->SetText(heading);
            root->SetActive(true);
            // Focus is given after the window is shown, since a field in a hidden window cannot
            // take it.
            if (pathField) pathField->ActivateInputField();
        });
    window.root->SetActive(false);
}

}  // namespace social
