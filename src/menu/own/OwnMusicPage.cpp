/*
 * Builds the page of the player's own tracks and keeps its list in step with the catalogue's
 * OwnGroups. Enabling the list asks OwnMusicUI for the groups; the callback runs Refresh, which
 * makes one row per group from the hidden template. A sync goes through OwnMusicUI too and comes
 * back by refreshOwnList, which keeps the scroll position. A tapped row hands its group to onPick,
 * which the builder leaves for its caller to set.
 */
#include "menu/own/OwnMusicPage.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/Localization.h"
#include "menu/Anchoring.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Icons.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/ThemedControls.h"
#include "kit/HelperUI.h"
#include "maps/SettingsManager.h"

namespace InGame::UI::Overlays {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using InGame::Models::MapsData;
using InGame::Models::OwnMapsData;
using menu::Anchored;

namespace {

constexpr float kHeaderHeight = 140;
constexpr float kStatusHeight = 56;

// The template is switched off so that it does not show as a track. "Title" and "Subtitle" are
// looked up by name, so the row made by ListRow must have children of these names.
GameObject* RowTemplate(Transform* content, OwnMusicList* list) {
    GameObject* row = controls::ListRow("rowTemplate", content, "", "", icons::kMusicNote);
    auto* view = row->AddComponent<OwnMusicRow>();
    view->list = list;
    view->nameText = row->transform()->Find("Title")->gameObject()->GetComponent<Text>();
    view->authorText = row->transform()->Find("Subtitle")->gameObject()->GetComponent<Text>();
    view->button = row->AddComponent<Button>();
    view->button->targetGraphic = row->GetComponent<Image>();
    view->button->colors.pressedColor = Color(0.8f, 0.8f, 0.85f, 1);
    row->SetActive(false);
    return row;
}

// The folder as the status line shows it: the home folder as "~", and of a long path only its
// last two folders.
std::string ShownFolder(const std::string& path) {
    std::string shown = path;
    // The match has to end at a folder border: with a home of /home/me, /home/me/Music becomes
    // ~/Music but /home/menu stays whole.
    if (const char* home = std::getenv("HOME"); home && *home && shown.rfind(home, 0) == 0 &&
                                                (shown.size() == std::strlen(home) || shown[std::strlen(home)] == '/'))
        shown = "~" + shown.substr(std::strlen(home));
    // Counted in bytes, not letters. /storage/emulated/0/Media/Sounds/Music has 38 and becomes
    // …/Sounds/Music.
    constexpr std::size_t kLongest = 32;
    if (shown.size() <= kLongest) return shown;
    std::size_t last = shown.find_last_of('/');
    // Without a second slash there is nothing to cut and the text stays whole. The test for 0
    // keeps last - 1 from wrapping round.
    std::size_t before = last == std::string::npos || last == 0 ? std::string::npos : shown.find_last_of('/', last - 1);
    return before == std::string::npos ? shown : "…" + shown.substr(before);
}

}  // namespace

void OwnMusicRow::Awake() {
    // A copied row starts without the template's listeners: each row listens for itself.
    if (button)
        button->onClick.AddListener([row = Ref<OwnMusicRow>(this)] {
            // The links are read at the tap, so onPick and group can be set after the listener is
            // added, and a missing one makes the tap do nothing.
            if (row && row->list && row->list->onPick && row->group) row->list->onPick(row->group);
        });
}

// Data of another type than OwnMapsData still shows its texts but leaves group null, so a tap on
// it is ignored. Null data empties both texts.
void OwnMusicRow::Fill(const std::shared_ptr<MapsData>& data) {
    group = std::dynamic_pointer_cast<OwnMapsData>(data);
    if (nameText) nameText->SetText(data ? data->Name : "");
    if (authorText) authorText->SetText(data ? data->Author : "");
}

void OwnMusicList::Refresh(Place place) {
    if (!ui || !ui->container || !content) return;
    const auto& groups = ui->container->OwnGroups;
    Helpers::HelperUI::FillContent<OwnMusicRow, std::shared_ptr<MapsData>>(
        content.get(), groups, [](OwnMusicRow* row, const std::shared_ptr<MapsData>& group) { row->Fill(group); });
    if (scroll) {
        // The list's new height is laid out at once: the view would otherwise spring against the
        // old one and drift off the first tracks.
        UiSystem::UpdateLayout();
        // 1 is the top end. For Kept the position is left alone, and StopMovement ends leftover
        // motion in both cases.
        if (place == Place::Top) scroll->SetVerticalNormalizedPosition(1);
        scroll->StopMovement();
    }
    if (ui->stateText) {
        std::string root = ShownFolder(InGame::Settings::SettingsManager::Settings().Menu.ScanRoot());
        ui->stateText->SetText(groups.empty() ? Localization::Format("OwnMusic.Empty", root)
                                              : Localization::Format("OwnMusic.Count", groups.size(), root));
    }
}

void OwnMusicList::Load() {
    if (!ui) return;
    // Set only once ui is there: an OnEnable that ran too early leaves it false and Start loads
    // then, while a request already made is not repeated by Start. The callback may come much
    // later, after a scan, so it checks that the list still exists.
    asked_ = true;
    ui->OnOwnBtnClicked([list = Ref<OwnMusicList>(this)] {
        if (list) list->Refresh();
    });
}

void OwnMusicList::OnEnable() { Load(); }

// A page built outside a scene load is enabled before its links are set.
void OwnMusicList::Start() {
    if (!asked_) Load();
}

OwnMusicPage BuildOwnMusicPage(Transform* parent, DatabaseManagement::DatabaseContainer* container) {
    OwnMusicPage page;
    page.root = CreateUiObject("OwnMusicPage", parent);
    Anchored(page.root, {0, 0}, {1, 1});
    page.ui = page.root->AddComponent<OwnMusicUI>();
    page.ui->container = container;

    GameObject* header = CreateUiObject("Header", page.root->transform());
    Anchored(header, {0, 1}, {1, 1}, {kSpace6, -kHeaderHeight}, {-kSpace6, 0});
    Text* icon = controls::Icon("Icon", header->transform(), icons::kMusicNote, 64, kAccent);
    RectTransform* i = RectOf(icon);
    i->SetAnchors({0, 0.5f}, {0, 0.5f});
    i->SetPivot({0, 0.5f});
    i->SetSizeDelta({72, 72});
    i->SetAnchoredPosition({0, 0});
    Text* title =
        controls::ThemedText("Title", header->transform(), Localization::Get("OwnMusic.Title"), TextRole::Title, kText);
    title->fontStyle = FontStyle::Bold;
    // The title ends 360 from the right edge, which leaves a gap of 40 beside the 320 wide sync
    // button.
    Anchored(title->gameObject(), {0, 0}, {1, 1}, {72 + kSpace3, 0}, {-360, 0});
    Button* sync = controls::ThemedButton("SyncBtn", header->transform(), Localization::Get("OwnMusic.Sync"),
                                          controls::ButtonKind::Secondary, icons::kRefresh, {320, 96});
    RectTransform* s = RectOf(sync);
    s->SetAnchors({1, 0.5f}, {1, 0.5f});
    s->SetPivot({1, 0.5f});
    s->SetAnchoredPosition({0, 0});
    sync->onClick.AddListener([ui = Ref<OwnMusicUI>(page.ui)] {
        if (ui) ui->OnSyncBtnClick();
    });
    page.ui->syncBtn = sync;

    GameObject* status = CreateUiObject("Status", page.root->transform());
    Anchored(status, {0, 1}, {1, 1}, {kSpace6, -kHeaderHeight - kStatusHeight}, {-kSpace6, -kHeaderHeight});
    Text* state = controls::ThemedText("StateText", status->transform(), "", TextRole::Caption, kTextMuted);
    Anchored(state->gameObject(), {0, 0}, {0.6f, 1});
    state->horizontalOverflow = HorizontalWrapMode::Overflow;
    page.ui->stateText = state;
    Text* progress =
        controls::ThemedText("SyncText", status->transform(), "", TextRole::Caption, kAccent, TextAnchor::MiddleRight);
    Anchored(progress->gameObject(), {0.6f, 0}, {1, 1});
    progress->horizontalOverflow = HorizontalWrapMode::Overflow;
    page.ui->syncText = progress;

    ScrollRect* scroll = controls::MakeScrollView("Tracks", page.root->transform(), {});
    scroll->horizontal = false;
    Anchored(scroll->gameObject(), {0, 0}, {1, 1}, {kSpace6, kSpace4}, {-kSpace6, -kHeaderHeight - kStatusHeight});
    if (auto* viewportImage = scroll->GetComponent<Image>()) viewportImage->color = Color(0, 0, 0, 0);
    RectTransform* content = controls::ContentOf(scroll);
    if (auto* column = content->GetComponent<VerticalLayoutGroup>()) {
        column->spacing = kSpace2;
        column->padding = Padding{0, 0, kSpace1, kSpace4};
    }
    page.list = page.root->AddComponent<OwnMusicList>();
    page.list->ui = page.ui;
    page.list->content = content;
    page.list->scroll = scroll;
    // The page number is ignored: this list is one scrolled column and keeps its position instead.
    page.ui->refreshOwnList = [list = Ref<OwnMusicList>(page.list)](int) {
        if (list) list->Refresh(OwnMusicList::Place::Kept);
    };
    // The template has to be the first child of content, so no other row may be put in before it.
    RowTemplate(content, page.list);
    return page;
}

}  // namespace InGame::UI::Overlays
