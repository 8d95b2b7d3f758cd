/*
 * Draws one settings row from its model and sends the player's changes to the screen's
 * SaveSetting. A refresh writes the texts, hides all controls, shows and fills the one for the
 * model's type, then places everything; placement comes after visibility because it checks whether
 * the hint button is active. Values are put into controls without raising their change events,
 * otherwise a redraw would save and trigger further redraws. A group panel replaces the refresh
 * with a title only and takes its height from the rows it holds.
 */
#include "menu/settings/SettingsUIItem.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Localization.h"
#include "engine/ui/Theme.h"
#include "menu/settings/SettingsMediaViewer.h"
#include "menu/settings/SettingsUI.h"
#include "platform/text/Trim.h"

using namespace engine;
using namespace engine::ui;

namespace InGame::Settings {

namespace {

// The row's parts, in canvas units: the controls sit at the right edge, the hint button at the
// left; the name takes what is left between them.
constexpr float kEdge = 32, kGap = 24;
// The wider indent applies when the hint button is shown; ApplyLayout centres that button at 120 /
// 2 - 4 = 56.
constexpr float kNameLeftWithHint = 120, kNameLeft = 45;
constexpr float kSwitchWidth = 112, kDropdownWidth = 360, kSliderWidth = 420, kValueWidth = 110;

// Offsets count from the anchors. With equal anchors they describe a box of fixed size; with
// anchors apart they are insets, so an inset from the right or top is negative.
void Place(RectTransform* r, Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin, Vector2 offsetMax) {
    if (!r) return;
    r->SetAnchors(anchorMin, anchorMax);
    r->SetOffsetMin(offsetMin);
    r->SetOffsetMax(offsetMax);
}

void Show(Component* c, bool shown) {
    if (c) c->gameObject()->SetActive(shown);
}

}  // namespace

// The listener holds a Ref instead of a bare `this`, so a click that arrives after the row is
// destroyed does nothing.
void SettingsUIItem::Awake() {
    if (Button* hint = questionBtn.get()) {
        Ref<SettingsUIItem> self = this;
        hint->onClick.AddListener([self] {
            if (self) self->OnHintBtnClick();
        });
    }
}

// `stacked` is taken from the screen before drawing, since ApplyLayout depends on it. Without a
// screen the row keeps its present setting.
void SettingsUIItem::Refresh(std::shared_ptr<SettingsUIItemModel> itemModel, InGame::Game::Menu::SettingsUI* screen,
                             RectTransform* dropdownContainer) {
    ui = screen;
    model = std::move(itemModel);
    dropdownContainer_ = dropdownContainer;
    if (screen) stacked = screen->stackedRows;
    Refresh();
}

void SettingsUIItem::Refresh() {
    if (!model) return;
    std::string title = Localization::Get(model->NameWithoutLocalization);
    // A description of nothing but white space counts as none, so no empty brackets appear after
    // the name.
    if (!platform::text::TrimWhiteSpace(model->Description).empty())
        title += " <color=#777><size=26>(" + Localization::Get(model->Description) + ")</size></color>";
    if (Text* name = nameText.get()) name->SetText(title);
    // Has to come before ApplyLayout, which indents the name only when this button is active.
    Show(questionBtn.get(), model->Media && !model->Media->empty());
    ResetValueContainers();
    switch (model->Type) {
        case SettingsUIItemType::Dropdown:
            RefreshDropdown();
            break;
        case SettingsUIItemType::Slider:
            RefreshSlider();
            break;
        case SettingsUIItemType::Toggle:
            RefreshSwitch();
            break;
        case SettingsUIItemType::Group:
            break;
    }
    // The control is visible and filled by now. The lines after it set state on every control
    // present, hidden ones too, so the order among them does not matter.
    ApplyLayout();
    if (Dropdown* d = dropdown.get()) d->SetInteractable(model->Enabled);
    if (Slider* s = slider.get()) s->SetInteractable(model->Enabled);
    if (Toggle* t = toggle.get()) t->SetInteractable(model->Enabled);
    if (Text* name = nameText.get()) name->color = model->Enabled ? Color::white() : disabledTextColor;
    if (Text* value = valueText.get()) value->color = model->Enabled ? theme::kAccent : disabledTextColor;
    if (Image* background = backgroundImage.get())
        background->color = model->Enabled ? enabledBackgroundColor : disabledBackgroundColor;
}

// The row carries every kind of control, and the refresh that follows shows the one it needs. A
// group type shows none.
void SettingsUIItem::ResetValueContainers() {
    Show(dropdown.get(), false);
    Show(slider.get(), false);
    Show(toggle.get(), false);
    Show(valueText.get(), false);
}

void SettingsUIItem::RefreshDropdown() {
    Dropdown* d = dropdown.get();
    if (!d) return;
    Show(d, true);
    // A row is refreshed many times in its life. Without this each refresh would add another
    // listener, and one choice would be saved several times.
    d->onValueChanged.RemoveAllListeners();
    Ref<SettingsUIItem> self = this;
    d->onValueChanged.AddListener([self](int index) {
        if (self) self->OnValueChange(static_cast<int32_t>(index));
    });
    FillDropdown();
}

// Does nothing unless the model is a drop-down one: the cast gives null for other kinds.
void SettingsUIItem::FillDropdown() {
    Dropdown* d = dropdown.get();
    auto* values = dynamic_cast<SettingsDropdownValue*>(model.get());
    if (!d || !values) return;
    d->ClearOptions();
    std::vector<std::string> names;
    for (const std::string& value : values->values) names.push_back(Localization::Get(value));
    d->AddOptions(names);
    // The listener is already attached, so a notifying setter would save, refresh all rows and
    // come back here.
    d->SetValueWithoutNotify(values->currentValueIndex);
    d->RefreshShownValue();
    // The list is as tall as its items.
    if (RectTransform* list = d->listTemplate.get()) {
        // The first layout element found under the list gives the item height, or 84 without one.
        // Three options at 84 with 10 padding above and below make 3 * 84 + 20 = 272.
        float item = list->gameObject()->GetComponentInChildren<LayoutElement>(true)
                         ? list->gameObject()->GetComponentInChildren<LayoutElement>(true)->preferredHeightValue
                         : 84;
        auto* column = list->gameObject()->GetComponentInChildren<VerticalLayoutGroup>(true);
        float padding = column ? column->padding.top + column->padding.bottom : 0;
        list->SetSizeWithCurrentAnchors(Axis::Vertical, item * static_cast<float>(names.size()) + padding);
    }
}

void SettingsUIItem::RefreshSlider() {
    Slider* s = slider.get();
    auto* values = dynamic_cast<SettingsSliderValue*>(model.get());
    if (!s || !values) return;
    Show(s, true);
    Show(valueText.get(), true);
    // Listeners go first: setting the range may move the value, and that must save nothing.
    s->onValueChanged.RemoveAllListeners();
    // Integer options move in whole steps; a model without an option counts as fractional.
    s->SetWholeNumbers(model->PropertyInfo && model->PropertyInfo->Type == PropertyType::Int32);
    s->SetMinValue(values->minValue);
    s->SetMaxValue(values->maxValue);
    s->SetValueWithoutNotify(values->currentValue);
    Ref<SettingsUIItem> self = this;
    // Attached only once range and value are in place, so from here on just later changes reach
    // SaveSetting.
    s->onValueChanged.AddListener([self](float value) {
        if (self) self->OnValueChange(value);
    });
    // Reads the value back from the slider, so the number matches what the slider holds after its
    // range and whole-number rules.
    if (Text* value = valueText.get()) value->SetText(FormatValue(*values, s->value()));
}

void SettingsUIItem::RefreshSwitch() {
    Toggle* t = toggle.get();
    auto* values = dynamic_cast<SettingsToggleValue*>(model.get());
    if (!t || !values) return;
    Show(t, true);
    // The listener of an earlier refresh may still be attached here, so the value must be set
    // without notifying.
    t->SetIsOnWithoutNotify(values->isOn);
    t->onValueChanged.RemoveAllListeners();
    Ref<SettingsUIItem> self = this;
    t->onValueChanged.AddListener([self](bool on) {
        if (self) self->OnValueChange(on);
    });
}

// The number beside a slider is updated here because saving a slider does not redraw its row.
void SettingsUIItem::OnValueChange(SettingValue value) {
    if (!model || !model->PropertyInfo) return;
    if (auto* values = dynamic_cast<SettingsSliderValue*>(model.get()); values && valueText)
        if (const float* f = std::get_if<float>(&value)) valueText->SetText(FormatValue(*values, *f));
    // For a switch or drop-down this call refreshes the row and replaces `model`, so nothing after
    // it may rely on the old one.
    if (auto* screen = ui.get()) screen->SaveSetting(*model->PropertyInfo, *model, value);
}

void SettingsUIItem::OnHintBtnClick() {
    auto* viewer = InGame::Menu::Settings::SettingsMediaViewer::instance.get();
    if (viewer && model && model->Media) viewer->Show(*model->Media);
}

// A negative preferred height means none is set, and the rect's height is used instead.
// ApplyLayout normally has stored one.
float SettingsUIItem::GetHeight() const {
    if (auto* element = GetComponent<LayoutElement>(); element && element->preferredHeightValue >= 0)
        return element->preferredHeightValue;
    RectTransform* r = RectOf(this);
    return r ? r->height() : 0;
}

// `stacked` affects sliders only; other kinds keep rowHeight. The height goes both to the layout
// element, for the parent's layout, and to the rect itself.
void SettingsUIItem::ApplyLayout() {
    if (!model) return;
    bool slides = model->Type == SettingsUIItemType::Slider;
    bool stack = slides && stacked;
    float height = stack ? stackedRowHeight : rowHeight;
    if (auto* element = GetComponent<LayoutElement>()) element->preferredHeightValue = height;
    if (RectTransform* own = RectOf(this)) own->SetSizeWithCurrentAnchors(Axis::Vertical, height);

    bool hint = questionBtn && questionBtn->gameObject()->activeSelf();
    float left = hint ? kNameLeftWithHint : kNameLeft;
    float control = 0;
    switch (model->Type) {
        case SettingsUIItemType::Toggle:
            control = kSwitchWidth;
            break;
        case SettingsUIItemType::Dropdown:
            control = kDropdownWidth;
            break;
        case SettingsUIItemType::Slider:
            control = stack ? 0 : kSliderWidth + kGap + kValueWidth;
            break;
        case SettingsUIItemType::Group:
            break;
    }
    // Space kept free at the right of the name: a switch takes 32 + 112 + 24 = 168, a slider
    // beside its name 32 + 554 + 24 = 610, a stacked slider just the edge of 32.
    float right = control > 0 ? kEdge + control + kGap : kEdge;
    // A stacked slider row: the name on the upper half, the slider and its number below.
    float nameBottom = stack ? height * 0.5f : 0;
    Place(nameText ? RectOf(nameText.get()) : nullptr, {0, 0}, {1, 1}, {left, nameBottom}, {-right, 0});
    if (questionBtn) {
        RectTransform* q = RectOf(questionBtn.get());
        // 0.75 is the middle of the upper half, which puts the button level with the name in a
        // stacked row.
        q->SetAnchors({0, stack ? 0.75f : 0.5f}, {0, stack ? 0.75f : 0.5f});
        q->SetAnchoredPosition({kNameLeftWithHint / 2 - 4, 0});
    }
    if (slides) {
        if (stack) {
            // The slider stretches with the row, from 45 at the left to 166 before the right edge.
            // Its top at 90 meets the name's bottom, half of the default 180; another
            // stackedRowHeight needs these numbers adjusted.
            Place(slider ? RectOf(slider.get()) : nullptr, {0, 0}, {1, 0}, {kNameLeft, 34},
                  {-(kEdge + kValueWidth + kGap), 90});
            Place(valueText ? RectOf(valueText.get()) : nullptr, {1, 0}, {1, 0}, {-(kEdge + kValueWidth), 34},
                  {-kEdge, 90});
        } else {
            // Fixed boxes, 56 high and centred: the slider runs from -586 to -166 and the number
            // from -142 to -32, measured from the right edge.
            Place(slider ? RectOf(slider.get()) : nullptr, {1, 0.5f}, {1, 0.5f},
                  {-(kEdge + kValueWidth + kGap + kSliderWidth), -28}, {-(kEdge + kValueWidth + kGap), 28});
            Place(valueText ? RectOf(valueText.get()) : nullptr, {1, 0.5f}, {1, 0.5f}, {-(kEdge + kValueWidth), -28},
                  {-kEdge, 28});
        }
    }
}

std::string SettingsUIItem::FormatValue(const SettingsSliderValue& slider, float value) {
    char text[32];
    if (slider.PropertyInfo && slider.PropertyInfo->Type == PropertyType::Int32) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(std::lrint(value)));
    } else {
        // A range of at most 2 gets two decimals, so 0.456 in 0 to 1 reads "0.46"; in 0 to 100,
        // 45.67 reads "45.7".
        int decimals = slider.maxValue - slider.minValue <= 2 ? 2 : 1;
        std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
        // "-0.0" reads as a mistake.
        std::string s = text;
        // Tests the rounded text, not the value: -0.04 with one decimal becomes "-0.0" and is
        // shown as "0.0", while "-0.5" has another digit and keeps its sign.
        if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') return s.substr(1);
    }
    return text;
}

// Expects a model, as it is used without a check. The height set here is provisional: rows are
// added afterwards and FitContent then measures them.
void SettingsUIGroup::Refresh(std::shared_ptr<SettingsUIItemModel> itemModel, InGame::Game::Menu::SettingsUI* screen,
                              RectTransform* dropdownContainer) {
    ui = screen;
    model = std::move(itemModel);
    dropdownContainer_ = dropdownContainer;
    if (Text* title = nameText.get()) title->SetText(Localization::Get(model->NameWithoutLocalization));
    RectTransform* rows = content.get();
    group = rows ? rows->GetComponent<VerticalLayoutGroup>() : nullptr;
    if (rows && group) {
        float height = PreferredSize(rows, 1);
        if (RectTransform* own = RectOf(this)) own->SetSizeWithCurrentAnchors(Axis::Vertical, height);
    }
}

// Adds the declared height, the active rows, the padding and the gaps. With 80 declared, three
// rows of 120, spacing 8 and padding 10 + 10 it is 80 + 360 + 36 = 476.
float SettingsUIGroup::GetHeight() const {
    float height = declaratedRectHeight;
    RectTransform* rows = content.get();
    if (!rows) return height;
    int count = 0;
    for (Transform* child : rows->children()) {
        GameObject* o = child->gameObject();
        if (!o->activeSelf() || o->destroyed()) continue;
        ++count;
        if (auto* item = o->GetComponent<SettingsUIItem>())
            height += item->GetHeight();
        else if (RectTransform* r = RectOf(o))
            height += r->height();
    }
    // An empty panel has a count of 0 and so a spacing factor of -1; the lower bound of 0 keeps
    // that from shrinking the declared height.
    if (VerticalLayoutGroup* column = group.get())
        height += std::max(
            0.0f, column->padding.top + column->spacing * static_cast<float>(count - 1) + column->padding.bottom);
    return height;
}

// Must be called again whenever rows are added, hidden or change height, since the stored height
// does not follow them by itself.
void SettingsUIGroup::FitContent() {
    float height = GetHeight();
    if (auto* element = GetComponent<LayoutElement>()) element->preferredHeightValue = height;
    if (RectTransform* own = RectOf(this)) own->SetSizeWithCurrentAnchors(Axis::Vertical, height);
}

// A sprite takes precedence over an icon, and the one not used is hidden so they don't overlap.
// With neither, the panel stays as it is.
void SettingsUIGroup::SetImage(const InGame::Game::Menu::SettingsOptionImage& picture) {
    if (picture.sprite) {
        if (Image* i = image.get()) {
            i->sprite = picture.sprite;
            i->gameObject()->SetActive(true);
        }
        Show(icon.get(), false);
    } else if (picture.icon) {
        if (Text* glyph = icon.get()) {
            glyph->SetText(theme::IconText(picture.icon));
            glyph->gameObject()->SetActive(true);
        }
        Show(image.get(), false);
    }
}

}  // namespace InGame::Settings
