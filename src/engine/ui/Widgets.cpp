/*
 * Each widget here keeps a small private value and pushes it out to whichever texts, images and
 * buttons have been set. The drop-down and the selector send their setters through one Set, which
 * bounds the value, redraws and then notifies, so a listener finds the new state already on
 * screen. Opening the drop-down builds a blocker and a copy of the list template; their handles
 * are the record of being open, and hiding destroys both.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

void Dropdown::Awake() {
    Selectable::Awake();
    // The template is a live object in the scene, so it is kept off; Show turns it on just long
    // enough to copy it.
    if (RectTransform* t = listTemplate.get()) t->gameObject()->SetActive(false);
    RefreshShownValue();
}

void Dropdown::Start() {
    // Fields set after the component was added (code-built screens) are seen here.
    if (RectTransform* t = listTemplate.get(); t && !isShown()) t->gameObject()->SetActive(false);
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    // The blocker hangs under the root canvas, not under this widget, so without this it would
    // stay over the screen when the widget is disabled.
    Hide();
    Selectable::OnDisable();
}

void Dropdown::SetValue(int value) { Set(value, true); }
void Dropdown::SetValueWithoutNotify(int value) { Set(value, false); }

void Dropdown::Set(int value, bool notify) {
    // Out-of-range values land on the nearest end: with 3 options, 7 gives 2 and -1 gives 0. The
    // empty case is split off because the upper bound would be -1, below the lower one.
    int clamped = options.empty() ? 0 : std::clamp(value, 0, static_cast<int>(options.size()) - 1);
    // Choosing the current value again does not notify, but it redraws, since the option's text
    // may have been edited in place.
    if (clamped == value_) {
        RefreshShownValue();
        return;
    }
    value_ = clamped;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    // The options are public and can shrink without value_ following, so the index is checked
    // before use; a bad one blanks the caption.
    bool has = value_ >= 0 && value_ < static_cast<int>(options.size());
    if (Text* caption = captionText.get()) caption->SetText(has ? options[value_].text : "");
    if (Image* image = captionImage.get()) image->sprite = has ? options[value_].image : nullptr;
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    if (isShown())
        Hide();
    else
        Show();
}

void Dropdown::Show() {
    if (isShown() || !isActiveAndEnabled()) return;
    RectTransform* templateRect = listTemplate.get();
    if (!templateRect) {
        Log::Warning("ui", "Dropdown: no list template on " + gameObject()->name);
        return;
    }
    Canvas* root = nullptr;
    // The walk does not stop at the nearest canvas: it keeps the last one met, the outermost, so
    // the blocker covers that whole canvas.
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) root = c;
    if (!root) return;

    // A blocker over the whole screen closes the list when the player taps beside it.
    GameObject* blocker = CreateUiObject("Blocker", root->transform());
    auto* blockerCanvas = blocker->AddComponent<Canvas>();
    blockerCanvas->overrideSorting = true;
    // One below the list's 30000, so the rows stay above the blocker and can be tapped.
    blockerCanvas->sortingOrder = 29999;
    RectOf(blocker)->StretchToParent();
    auto* shade = blocker->AddComponent<Image>();
    shade->color = Color::clear();
    Ref<Dropdown> self = this;
    blocker->AddComponent<Button>()->onClick.AddListener([self] {
        if (self) self->Hide();
    });
    blocker_ = blocker;

    templateRect->gameObject()->SetActive(true);
    GameObject* list = Instantiate(templateRect->gameObject(), templateRect->parent());
    templateRect->gameObject()->SetActive(false);
    list->name = "Dropdown List";
    auto* listCanvas = list->GetComponent<Canvas>();
    if (!listCanvas) listCanvas = list->AddComponent<Canvas>();
    listCanvas->overrideSorting = true;
    listCanvas->sortingOrder = 30000;
    // Stored before the rows are built, so a list without an item toggle still counts as shown and
    // Hide can remove it.
    list_ = list;

    Toggle* item = list->GetComponentInChildren<Toggle>(true);
    if (!item) {
        Log::Warning("ui", "Dropdown: the list template of " + gameObject()->name + " has no item toggle");
        return;
    }
    // The row pattern comes from the copied list, so the original template stays untouched. It is
    // switched off after the loop, which keeps it out of shownItems.
    GameObject* itemTemplate = item->gameObject();
    itemTemplate->SetActive(true);
    for (std::size_t i = 0; i < options.size(); ++i) {
        GameObject* row = Instantiate(itemTemplate, itemTemplate->transform()->parent());
        row->name = "Item " + std::to_string(i) + ": " + options[i].text;
        if (Text* label = row->GetComponentInChildren<Text>(true)) label->SetText(options[i].text);
        auto* toggle = row->GetComponent<Toggle>();
        // Set before the listener is attached and without notifying, so building the list chooses
        // nothing.
        toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value_);
        int index = static_cast<int>(i);
        // The new state is ignored: a tap on the row that is already on turns it off, yet must
        // still close the list.
        toggle->onValueChanged.AddListener([self, index](bool) {
            if (!self) return;
            self->SetValue(index);
            self->Hide();
        });
    }
    itemTemplate->SetActive(false);
}

std::vector<Toggle*> Dropdown::shownItems() const {
    std::vector<Toggle*> rows;
    GameObject* list = list_.get();
    if (!list) return rows;
    for (Toggle* t : list->GetComponentsInChildren<Toggle>(false)) rows.push_back(t);
    return rows;
}

void Dropdown::Hide() {
    if (GameObject* list = list_.get()) Destroy(list);
    if (GameObject* blocker = blocker_.get()) Destroy(blocker);
    // Cleared by hand, so isShown is false at once, whether or not Destroy has taken effect yet.
    list_ = nullptr;
    blocker_ = nullptr;
}

void HorizontalSelector::Start() {
    // A second binding would make one tap move two items.
    if (!bound_) {
        bound_ = true;
        // The buttons may outlive the selector: they hold a handle to it, not a pointer.
        Ref<HorizontalSelector> self = this;
        if (Button* previous = previousButton.get())
            previous->onClick.AddListener([self] {
                if (self) self->Previous();
            });
        if (Button* next = nextButton.get())
            next->onClick.AddListener([self] {
                if (self) self->Next();
            });
    }
    Refresh();
}

void HorizontalSelector::SetIndex(int index) { Set(index, true); }
void HorizontalSelector::SetIndexWithoutNotify(int index) { Set(index, false); }

void HorizontalSelector::Set(int index, bool notify) {
    int count = static_cast<int>(items.size());
    if (count == 0) {
        index_ = 0;
        Refresh();
        return;
    }
    // The count is added because C++ gives a negative remainder for a negative index: with 5
    // items, -1 stays -1, plus 5 is 4, the last item. Without looping, -1 becomes 0.
    index = loop ? ((index % count) + count) % count : std::clamp(index, 0, count - 1);
    bool changed = index != index_;
    index_ = index;
    Refresh();
    if (changed && notify) onIndexChanged.Invoke(index_);
}

void HorizontalSelector::Next() { Set(index_ + 1, true); }
void HorizontalSelector::Previous() { Set(index_ - 1, true); }

void HorizontalSelector::Refresh() {
    int count = static_cast<int>(items.size());
    if (Text* t = label.get()) t->SetText(index_ < count ? items[index_] : "");
    // With 3 items at index 2, previous is enabled and next is not; with no items both are
    // disabled. In loop mode the buttons are left as they are.
    if (!loop) {
        if (Button* previous = previousButton.get()) previous->SetInteractable(index_ > 0);
        if (Button* next = nextButton.get()) next->SetInteractable(index_ + 1 < count);
    }
}

void ProgressBar::SetValue(float value) {
    value_ = Mathf::Clamp01(value);
    if (Image* image = fillImage.get()) image->SetFillAmount(value_);
    if (RectTransform* rect = fillRect.get()) rect->SetAnchors(rect->anchorMin(), Vector2(value_, rect->anchorMax().y));
    // Rounded down, so 0.999 shows 99% and not a finished bar.
    if (Text* text = percentText.get()) text->SetText(std::to_string(static_cast<int>(std::floor(value_ * 100))) + "%");
}

void LoadingSpinner::Play() {
    playing_ = true;
    GameObject* t = target ? target.get() : gameObject();
    t->SetActive(true);
}

void LoadingSpinner::Stop() {
    playing_ = false;
    GameObject* t = target ? target.get() : gameObject();
    if (t != gameObject())
        t->SetActive(false);
    else
        gameObject()->SetActive(false);
}

void LoadingSpinner::Update() {
    // At 270 degrees per second, a frame of 20 ms turns the target by 5.4 degrees.
    if (!playing_) return;
    GameObject* t = target ? target.get() : gameObject();
    // Spins in real time, so a paused game still shows that it is loading.
    t->transform()->Rotate(Vector3(0, 0, -degreesPerSecond * Time::unscaledDeltaTime()));
}

}  // namespace engine::ui
