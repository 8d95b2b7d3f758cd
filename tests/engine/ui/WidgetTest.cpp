/*
 * Checks the widgets from the outside: a test builds a small scene under the fixture's canvas,
 * sends touches or keys, steps frames and reads back widget state and recorded events. Listeners
 * append to local vectors or counters, so a test can tell how often, in what order and with what
 * value a widget reported. Many checks depend on what was recorded earlier in the same test, so
 * moving or removing a step changes the expected numbers further down. Positions are canvas units
 * from the lower-left corner, and expected values follow from the box sizes given to Box and
 * MakeButton.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/core/FrameLoop.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Widgets.h"

using namespace ui_test;

namespace {

class WidgetTest : public UiTest {
protected:
    // The label shows the object's name, which the cloned row test reads back as "Row". Tests read
    // targetGraphic without setting it, so the button has to pick up a graphic by itself; the
    // Image is there before the Button is added.
    Button* MakeButton(const std::string& name, Transform* parent, float x, float y) {
        GameObject* o = Box(name, parent, x, y, 120, 40);
        o->AddComponent<Image>();
        GameObject* label = CreateUiObject("Text", o->transform());
        RectOf(label)->StretchToParent();
        label->AddComponent<Text>()->SetText(name);
        return o->AddComponent<Button>();
    }
};

// A list row as the game's row views are: a component that points at its own widgets.
class RowView : public Component {
public:
    // Both refs point into the row's own subtree, so cloning a row has to redirect them to the
    // copies.
    Ref<Text> title;
    Ref<Button> play;
    int clicks = 0;
};

}  // namespace

TEST_F(WidgetTest, ButtonPressedByPathClicksOnceAndTints) {
    Button* button = MakeButton("Play", canvasObject->transform(), 100, 100);
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Step();
    // Press and release are sent separately, with a frame between, because Tap would be over
    // before the pressed state and its tint could be read.
    Input::FingerDown(0, CentreOf(button->gameObject()));
    Step();
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(button->targetGraphic->tint, button->colors.pressedColor);
    Input::FingerUp(0, CentreOf(button->gameObject()));
    Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isPressed());

    Tap("Canvas/Play");
    EXPECT_EQ(clicks, 2);
    // Not interactable: no click, greyed; the same through a canvas group.
    button->SetInteractable(false);
    Tap("Canvas/Play");
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button->targetGraphic->tint, button->colors.disabledColor);
    button->SetInteractable(true);
    auto* group = canvasObject->AddComponent<CanvasGroup>();
    // The group sits on the root canvas while the button's own flag is true again, so a count that
    // stays at 2 shows that the setting is inherited from above.
    group->interactable = false;
    Tap("Canvas/Play");
    EXPECT_EQ(clicks, 2);
    group->interactable = true;
    // Released beside the button: no click.
    Input::FingerDown(0, CentreOf(button->gameObject()));
    Step();
    // The button covers 100..220 by 100..140, so this release is far outside. The press alone must
    // not count as a click.
    Input::FingerUp(0, Vector2(700, 500));
    Step();
    EXPECT_EQ(clicks, 2);
}

TEST_F(WidgetTest, TopMostWidgetTakesThePressAndTheRestGoesToTheGame) {
    Button* below = MakeButton("Below", canvasObject->transform(), 100, 100);
    // Below covers 100..220 by 100..140 and Above 150..270 by 110..150. The point (160, 120) lies
    // in both, while (110, 105), tapped further down, lies in Below alone.
    Button* above = MakeButton("Above", canvasObject->transform(), 150, 110);
    int belowClicks = 0, aboveClicks = 0;
    below->onClick.AddListener([&] { ++belowClicks; });
    above->onClick.AddListener([&] { ++aboveClicks; });
    Step();
    // The overlap belongs to the later sibling, drawn on top.
    Input::FingerDown(3, Vector2(160, 120));
    Input::FingerDown(4, Vector2(600, 500));  // empty screen: the game's
    Step();
    // Claims are kept per finger: a finger on a button does not take the other one away from the
    // game.
    EXPECT_TRUE(Input::IsClaimedByUI(3));
    EXPECT_FALSE(Input::IsClaimedByUI(4));
    ASSERT_EQ(Input::unclaimedTouches().size(), 1u);
    EXPECT_EQ(Input::unclaimedTouches()[0].fingerId, 4);
    EXPECT_EQ(Input::touchCount(), 2);  // the game can still see every touch
    Input::FingerUp(3, Vector2(160, 120));
    Input::FingerUp(4, Vector2(600, 500));
    Step();
    EXPECT_EQ(aboveClicks, 1);
    EXPECT_EQ(belowClicks, 0);
    // A plain panel over the button hides it from touches; a text that is no raycast target does not.
    GameObject* label = Box("Label", canvasObject->transform(), 90, 90, 300, 100);
    // The label spans 90..390 by 90..190 and so covers the tapped point, yet the tap goes through
    // it and the count rises from 0 to 1.
    label->AddComponent<Text>()->SetText("over");
    TapAt(Vector2(110, 105));
    EXPECT_EQ(belowClicks, 1);
    GameObject* panel = Box("Panel", canvasObject->transform(), 90, 90, 300, 100);
    panel->AddComponent<Image>();
    TapAt(Vector2(110, 105));
    EXPECT_EQ(belowClicks, 1);
    EXPECT_FALSE(Input::IsClaimedByUI(0));
    // A canvas group that lets touches through.
    panel->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    TapAt(Vector2(110, 105));
    EXPECT_EQ(belowClicks, 2);
}

TEST_F(WidgetTest, TogglesAndGroupsWithAndWithoutNotifying) {
    GameObject* groupObject = Box("Group", canvasObject->transform(), 0, 0, 400, 100);
    auto* group = groupObject->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::string> events;
    for (int i = 0; i < 3; ++i) {
        GameObject* o = Box("T" + std::to_string(i), groupObject->transform(), i * 110.0f, 0, 100, 50);
        o->AddComponent<Image>();
        GameObject* mark = CreateUiObject("Check", o->transform());
        auto* toggle = o->AddComponent<Toggle>();
        toggle->graphic = mark->AddComponent<Image>();
        // The state is set before the listener exists, so building the toggles records no events.
        // T0 starts on, the other two off.
        toggle->SetIsOnWithoutNotify(i == 0);
        toggle->SetGroup(group);
        toggle->onValueChanged.AddListener(
            [&events, i](bool on) { events.push_back(std::to_string(i) + (on ? "+" : "-")); });
        toggles.push_back(toggle);
    }
    Step();
    EXPECT_TRUE(toggles[0]->isOn());
    EXPECT_FALSE(toggles[1]->isOn());
    // An unchecked toggle hides its mark by deactivating the mark's object, so the test looks at
    // activeSelf and not at a colour.
    EXPECT_FALSE(toggles[1]->graphic->gameObject()->activeSelf());
    Tap("Canvas/Group/T1");
    // The order matters: the toggle that loses its place reports first, then the new one. A
    // listener that hears "1+" can count on T0 having reported already.
    EXPECT_EQ(events, (std::vector<std::string>{"0-", "1+"}));
    EXPECT_TRUE(toggles[1]->graphic->gameObject()->activeSelf());
    // The one toggle on stays on when tapped again (the group does not allow all off).
    Tap("Canvas/Group/T1");
    EXPECT_TRUE(toggles[1]->isOn());
    EXPECT_EQ(events.size(), 2u);
    events.clear();
    // A silent change still goes through the group: T1 is switched off to keep a single toggle on,
    // and neither T1 nor T2 reports it.
    toggles[2]->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{toggles[2]}));
    // Must be set before the last toggle is switched off, because a group that does not allow this
    // keeps one toggle on. Now T2 goes off with one event and leaves none on.
    group->allowSwitchOff = true;
    toggles[2]->SetIsOn(false);
    EXPECT_EQ(events, (std::vector<std::string>{"2-"}));
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(WidgetTest, SliderValuesLimitsAndDragging) {
    GameObject* o = Box("Volume", canvasObject->transform(), 100, 100, 200, 20);
    o->AddComponent<Image>();
    GameObject* area = CreateUiObject("Fill Area", o->transform());
    RectOf(area)->StretchToParent();
    GameObject* fill = CreateUiObject("Fill", area->transform());
    RectOf(fill)->StretchToParent();
    fill->AddComponent<Image>();
    auto* slider = o->AddComponent<Slider>();
    slider->fillRect = RectOf(fill);
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    // The listener is already attached, so a record that starts with 4 also shows that setting the
    // limits reported nothing.
    slider->SetMinValue(0);
    slider->SetMaxValue(10);
    slider->SetValue(4);
    slider->SetValueWithoutNotify(7);
    slider->SetValue(25);  // clamped
    // The silent 7 is missing from the record, and 25 is reported as 10, the value after clamping
    // and not the one asked for.
    EXPECT_EQ(values, (std::vector<float>{4, 10}));
    // The fill is sized by its right anchor, which is (value - min) / (max - min): 10 of 0..10
    // gives 1, and 2.5 below gives 0.25. The silent setter has to move it as well.
    EXPECT_FLOAT_EQ(RectOf(fill)->anchorMax().x, 1);
    slider->SetValueWithoutNotify(2.5f);
    EXPECT_FLOAT_EQ(RectOf(fill)->anchorMax().x, 0.25f);
    slider->SetWholeNumbers(true);
    EXPECT_FLOAT_EQ(slider->value(), 2);  // whole numbers round the value (2.5 to even)
    // Empties the record so that its first entry below comes from the press.
    values.clear();
    Step();
    // Pressing at 30 % of the track and dragging to 80 %.
    Drag(Vector2(160, 110), Vector2(260, 110));
    ASSERT_FALSE(values.empty());
    // The track starts at x = 100 and is 200 wide. The press at 160 gives (160 - 100) / 200 * 10 =
    // 3, so the handle jumps to the finger at once; the end at 260 gives 8.
    EXPECT_FLOAT_EQ(values.front(), 3);
    EXPECT_FLOAT_EQ(slider->value(), 8);
    // Points along the drag need not fall on whole values, so this shows that rounding also
    // applies to what is reported on the way.
    for (float v : values) EXPECT_EQ(v, std::round(v));
}

TEST_F(WidgetTest, InputFieldTypingSubmitAndContentTypes) {
    GameObject* o = Box("Nick", canvasObject->transform(), 100, 300, 300, 40);
    o->AddComponent<Image>();
    GameObject* textObject = CreateUiObject("Text", o->transform());
    RectOf(textObject)->StretchToParent();
    auto* text = textObject->AddComponent<Text>();
    GameObject* hint = CreateUiObject("Placeholder", o->transform());
    auto* field = o->AddComponent<InputField>();
    field->textComponent = text;
    field->placeholder = hint->AddComponent<Text>();
    std::vector<std::string> changes, ends, submits;
    field->onValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.AddListener([&](const std::string& s) { ends.push_back(s); });
    field->onSubmit.AddListener([&](const std::string& s) { submits.push_back(s); });
    Step();
    // The placeholder shows while the text is empty and must go as soon as something is typed.
    EXPECT_TRUE(hint->activeSelf());

    Tap("Canvas/Nick");
    EXPECT_TRUE(field->isFocused());
    Type("Гость");
    Type("42");
    EXPECT_EQ(field->text(), "Гость42");
    EXPECT_FALSE(hint->activeSelf());
    Press(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "Гость4");
    EXPECT_EQ(text->text(), "Гость4");
    // The caret counts characters, not bytes: "Гость4" is 6 characters but 11 bytes in UTF-8.
    // Backspace likewise removes one whole character.
    EXPECT_EQ(field->caretPosition(), 6);
    // Return both submits and ends the edit, so each listener hears the text exactly once and the
    // focus is gone.
    Press(KeyCode::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(submits, (std::vector<std::string>{"Гость4"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"Гость4"}));
    // Return itself is not entered as text: the last change is still the one made by Backspace.
    EXPECT_EQ(changes.back(), "Гость4");

    changes.clear();
    field->SetTextWithoutNotify("quiet");
    EXPECT_TRUE(changes.empty());
    // Skipping the event must not skip the display: the text component follows the silent setter
    // too.
    EXPECT_EQ(text->text(), "quiet");

    // Password: shown as asterisks, limit counted in characters; paste goes through the same rules.
    field->contentType = InputField::ContentType::Password;
    field->characterLimit = 5;
    field->SetText("");
    Tap("Canvas/Nick");
    Input::SetClipboard("пароль123");
    // Control has to be down before V and stay down until V is done, or the key would not be a
    // paste.
    Input::Key(KeyCode::LeftControl, true);
    Press(KeyCode::V);
    Input::Key(KeyCode::LeftControl, false);
    Step();
    // The pasted text has 9 characters and the limit keeps 5. A limit in bytes would cut it after
    // two and a half letters, as each Cyrillic letter takes two bytes.
    EXPECT_EQ(field->text(), "парол");
    // The field keeps the real text and only the display is masked, with one asterisk for each of
    // the 5 characters.
    EXPECT_EQ(text->text(), "*****");
    // Tapping elsewhere ends the edit.
    TapAt(Vector2(700, 50));
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends.back(), "парол");

    struct Case {
        InputField::ContentType type;
        std::string typed, kept;
    };
    // An integer keeps a minus only at the front, an address loses spaces and a second @, and
    // plain text loses control characters. The last literal is split after \x01 because a hex
    // escape takes in all the hex digits that follow, so "\x01c" would be a single character.
    const Case cases[] = {
        {InputField::ContentType::IntegerNumber, "-12a3-4", "-1234"},
        {InputField::ContentType::EmailAddress, "me @you@x.org", "me@youx.org"},
        {InputField::ContentType::Standard,
         "a\tb\x01"
         "c",
         "abc"},
    };
    // Zero lifts the limit of 5 set above; the kept address alone is 11 characters long.
    field->characterLimit = 0;
    for (const Case& c : cases) {
        field->contentType = c.type;
        EXPECT_EQ(field->Validate("", 0, c.typed), c.kept);
    }
}

TEST_F(WidgetTest, ClonedRowKeepsItsOwnWidgets) {
    GameObject* list = Box("List", canvasObject->transform(), 0, 0, 400, 600);
    auto* layout = list->AddComponent<VerticalLayoutGroup>();
    // Without this the rows would be stretched to share the 600 units of the list instead of
    // keeping their preferred height of 50.
    layout->childForceExpandHeight = false;
    Button* templateButton = MakeButton("Row", list->transform(), 0, 0);
    auto* view = templateButton->gameObject()->AddComponent<RowView>();
    view->title = templateButton->GetComponentInChildren<Text>();
    view->play = templateButton;
    templateButton->gameObject()->AddComponent<LayoutElement>()->preferredHeightValue = 50;
    int templateClicks = 0;
    // Attached before cloning on purpose: a tap on a copy must not run the template's listener,
    // which the sum at the end checks.
    templateButton->onClick.AddListener([&] { ++templateClicks; });

    std::vector<RowView*> rows;
    for (int i = 0; i < 3; ++i) {
        RowView* row = Instantiate(view, list->transform());
        // Tap finds objects by path, so each copy needs a name of its own.
        row->gameObject()->name = "Row" + std::to_string(i);
        row->title->SetText("Map " + std::to_string(i));
        RowView* raw = row;
        // The pointer is captured by value, so each listener counts for its own row after the loop
        // has moved on.
        row->play->onClick.AddListener([raw] { ++raw->clicks; });
        rows.push_back(row);
    }
    // The template is hidden only after the copies are made, and then no longer takes a place in
    // the list.
    templateButton->gameObject()->SetActive(false);
    Step();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(rows[i]->title.get(), view->title.get());
        EXPECT_EQ(rows[i]->title->gameObject()->transform()->parent(), rows[i]->transform());
        EXPECT_EQ(rows[i]->play.get(), rows[i]->GetComponent<Button>());
    }
    // The copies' titles were set to "Map 0" and so on. Had they shared the template's text, "Row"
    // would be overwritten by now.
    EXPECT_EQ(view->title->text(), "Row");
    Tap("Canvas/List/Row1");
    EXPECT_EQ(rows[1]->clicks, 1);
    EXPECT_EQ(rows[0]->clicks + rows[2]->clicks + templateClicks, 0);
}

TEST_F(WidgetTest, ScrollViewDragsWithInertiaAndReportsDrags) {
    GameObject* view = Box("Scroll", canvasObject->transform(), 100, 100, 300, 300);
    view->AddComponent<Image>();
    view->AddComponent<RectMask>();
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    GameObject* content = CreateUiObject("Content", view->transform());
    RectTransform* c = RectOf(content);
    // The content hangs from the top edge at full width with its pivot at the top, so
    // anchoredPosition().y is the distance scrolled: 0 at the top, growing as the content moves
    // up.
    c->SetAnchors({0, 1}, {1, 1});
    c->SetPivot({0, 1});
    c->SetSizeDelta({0, 0});
    auto* column = content->AddComponent<VerticalLayoutGroup>();
    column->childForceExpandHeight = false;
    // The fitter sets the height that was left at 0 above. It takes the column's preferred height,
    // 20 rows of 50, which makes 1000.
    content->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    int clicks = 0;
    for (int i = 0; i < 20; ++i) {
        Button* b = MakeButton("Item" + std::to_string(i), content->transform(), 0, 0);
        b->gameObject()->AddComponent<LayoutElement>()->preferredHeightValue = 50;
        b->onClick.AddListener([&] { ++clicks; });
    }
    scroll->content = c;
    int begins = 0, ends = 0;
    scroll->onBeginDrag.AddListener([&] { ++begins; });
    scroll->onEndDrag.AddListener([&] { ++ends; });
    Step();
    EXPECT_FLOAT_EQ(c->height(), 1000);
    // The normalized position runs the other way from the offset: 1 is the top and 0 the bottom.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4);

    // Dragging up over the buttons scrolls and clicks nothing.
    Drag(Vector2(250, 150), Vector2(250, 350), 8);
    // However many moves a drag has, it begins once and ends once.
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    // The press landed on a button, but once it has turned into a drag the button must not take
    // the release as a click.
    EXPECT_EQ(clicks, 0);
    float afterDrag = c->anchoredPosition().y;
    // The finger travels 200 units. The check asks for more than 150 only, so the content need not
    // follow it over the full distance.
    EXPECT_GT(afterDrag, 150);
    // Inertia carries it on, slowing down.
    Step(10);
    EXPECT_GT(c->anchoredPosition().y, afterDrag);
    Step(300);
    EXPECT_NEAR(scroll->velocity().y, 0, 1e-3);
    // The furthest offset at rest is content height less view height, 1000 - 300 = 700.
    EXPECT_LE(c->anchoredPosition().y, 700 + 1e-3);  // elastic: back inside the content

    scroll->SetVerticalNormalizedPosition(0);
    Step();
    EXPECT_NEAR(c->anchoredPosition().y, 700, 1e-3);
    // The offset is (1 - position) * 700, so 0.5 gives 350. It is read without a Step, so the
    // setter has to move the content at once.
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(c->anchoredPosition().y, 350, 1e-3);
    // Items scrolled out of the view are not hit through the mask.
    Step();
    // The view ends at y = 400, so this point is 50 above it. The content, moved up by 350,
    // reaches to 750, so there are items at this point and only the mask keeps them from being
    // hit.
    auto hits = UiSystem::RaycastAll(Vector2(250, 450));
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix "Item".
    for (const auto& hit : hits) EXPECT_EQ(hit.graphic->gameObject()->name.rfind("Item", 0), std::string::npos);
}

TEST_F(WidgetTest, DropdownSelectorAndProgressBar) {
    GameObject* o = Box("Quality", canvasObject->transform(), 100, 400, 200, 40);
    o->AddComponent<Image>();
    GameObject* caption = CreateUiObject("Label", o->transform());
    auto* dropdown = o->AddComponent<Dropdown>();
    dropdown->captionText = caption->AddComponent<Text>();
    GameObject* list = Box("Template", o->transform(), 0, -200, 200, 200);
    list->AddComponent<Image>();
    auto* column = list->AddComponent<VerticalLayoutGroup>();
    column->childForceExpandHeight = false;
    GameObject* item = CreateUiObject("Item", list->transform());
    item->AddComponent<LayoutElement>()->preferredHeightValue = 40;
    item->AddComponent<Image>();
    item->AddComponent<Toggle>();
    GameObject* itemLabel = CreateUiObject("Item Label", item->transform());
    itemLabel->AddComponent<Text>();
    dropdown->listTemplate = RectOf(list);
    dropdown->AddOptions({"Low", "Medium", "High"});
    std::vector<int> changes;
    dropdown->onValueChanged.AddListener([&](int v) { changes.push_back(v); });
    Step();
    // The list object is only a pattern for the one that opens, so it has to be hidden although
    // the test never hides it.
    EXPECT_FALSE(list->activeSelf());
    EXPECT_EQ(dropdown->captionText->text(), "Low");

    Tap("Canvas/Quality");
    ASSERT_TRUE(dropdown->isShown());
    // Opening makes one item for each option, and the item of the current value, 0, starts
    // checked.
    auto items = dropdown->shownItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0]->isOn());
    // The items came into being with the tap, so they are laid out before a centre is read from
    // them.
    UiSystem::UpdateLayout();
    TapAt(CentreOf(items[2]->gameObject()));
    // Picking an item reports its index once, updates the caption and closes the list.
    EXPECT_EQ(changes, (std::vector<int>{2}));
    EXPECT_EQ(dropdown->captionText->text(), "High");
    EXPECT_FALSE(dropdown->isShown());
    // Tapping beside an open list closes it without a change.
    Tap("Canvas/Quality");
    ASSERT_TRUE(dropdown->isShown());
    TapAt(Vector2(750, 50));
    EXPECT_FALSE(dropdown->isShown());
    dropdown->SetValueWithoutNotify(1);
    // Still the single change from picking "High": closing the list from outside and the silent
    // setter add nothing.
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(dropdown->captionText->text(), "Medium");

    GameObject* selectorObject = Box("Mode", canvasObject->transform(), 400, 100, 300, 40);
    auto* selector = selectorObject->AddComponent<HorizontalSelector>();
    selector->items = {"Easy", "Normal", "Hard"};
    selector->label = CreateUiObject("Title", selectorObject->transform())->AddComponent<Text>();
    Button* previous = MakeButton("Previous", selectorObject->transform(), 0, 0);
    Button* next = MakeButton("Next", selectorObject->transform(), 180, 0);
    selector->previousButton = previous;
    selector->nextButton = next;
    std::vector<int> indices;
    selector->onIndexChanged.AddListener([&](int i) { indices.push_back(i); });
    Step();
    Tap("Canvas/Mode/Next");
    Tap("Canvas/Mode/Next");
    Tap("Canvas/Mode/Next");  // already at the end
    // The index starts at 0 and goes to 1 and 2. The third tap finds the button disabled at the
    // last item, so there is no event and no wrap to the start.
    EXPECT_EQ(indices, (std::vector<int>{1, 2}));
    EXPECT_EQ(selector->label->text(), "Hard");
    EXPECT_FALSE(next->interactable());
    selector->SetIndexWithoutNotify(0);
    EXPECT_EQ(indices.size(), 2u);
    // The silent setter must refresh the buttons as well: at index 0 there is nothing before, so
    // Previous is off.
    EXPECT_FALSE(previous->interactable());

    GameObject* barObject = Box("Progress", canvasObject->transform(), 0, 0, 100, 10);
    auto* bar = barObject->AddComponent<ProgressBar>();
    auto* fill = barObject->AddComponent<Image>();
    fill->type = Image::Type::Filled;
    bar->fillImage = fill;
    bar->percentText = CreateUiObject("Percent", barObject->transform())->AddComponent<Text>();
    bar->SetValue(0.456f);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.456f);
    // The percentage is cut, not rounded: 0.456 shows as 45%, not 46%.
    EXPECT_EQ(bar->percentText->text(), "45%");
    // Values above the range are clamped, so 3 is stored as 1.
    bar->SetValue(3);
    EXPECT_FLOAT_EQ(bar->value(), 1);
}

TEST_F(WidgetTest, InputFieldSelectionAndClipboard) {
    GameObject* o = Box("Chat", canvasObject->transform(), 100, 300, 300, 40);
    o->AddComponent<Image>();
    GameObject* textObject = CreateUiObject("Text", o->transform());
    RectOf(textObject)->StretchToParent();
    auto* field = o->AddComponent<InputField>();
    field->textComponent = textObject->AddComponent<Text>();
    field->SetText("hello world");
    Tap("Canvas/Chat");
    ASSERT_TRUE(field->isFocused());
    // The caret stands behind the last of the 11 characters, which is where the arrow keys below
    // start.
    EXPECT_EQ(field->caretPosition(), 11);
    // With Shift held, five steps left take the caret from 11 to 6 while the other end of the
    // selection stays at 11, which selects "world". Shift is released before Home, which would
    // otherwise extend a selection.
    Input::Key(KeyCode::LeftShift, true);
    for (int i = 0; i < 5; ++i) Press(KeyCode::LeftArrow);
    Input::Key(KeyCode::LeftShift, false);
    EXPECT_EQ(field->SelectedText(), "world");
    Input::Key(KeyCode::LeftControl, true);
    Press(KeyCode::C);
    Input::Key(KeyCode::LeftControl, false);
    EXPECT_EQ(Input::clipboard(), "world");
    // Copying left the selection in place, so the typed text replaces "world" instead of following
    // it.
    Type("there");
    EXPECT_EQ(field->text(), "hello there");
    Press(KeyCode::Home);
    Type(">");
    EXPECT_EQ(field->text(), ">hello there");
    // The caret and selection are drawn while focused, nothing when not.
    DrawList focused, idle;
    UiSystem::BuildDrawList(focused);
    // No frame passes between the two draw lists, so leaving the field is the only difference
    // between them.
    field->DeactivateInputField();
    UiSystem::BuildDrawList(idle);
    EXPECT_GT(focused.quadCount(), idle.quadCount());
    // Leaving the field this way ends the edit but is not a submit.
    EXPECT_FALSE(field->submittedThisFrame());
}

TEST_F(WidgetTest, CanvasGroupsFadeAndMasksClipTheDrawList) {
    GameObject* panel = Box("Panel", canvasObject->transform(), 0, 0, 100, 100);
    panel->AddComponent<Image>()->color = Color(1, 1, 1, 0.5f);
    auto* group = panel->AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    GameObject* child = Box("Child", panel->transform(), 10, 10, 20, 20);
    child->AddComponent<Image>();
    DrawList list;
    UiSystem::BuildDrawList(list);
    // Two quads of four vertices: the panel comes first at 0..3, its child after it at 4..7.
    ASSERT_EQ(list.vertices().size(), 8u);
    // The image's alpha is multiplied by the group's: 0.25 * 255 = 63.75, stored as 64. The white
    // child has only the group's 0.5, so 127.5 becomes 128.
    EXPECT_EQ(list.vertices()[0].color.a, 64);   // 0.5 * 0.5
    EXPECT_EQ(list.vertices()[4].color.a, 128);  // 0.5
    group->alpha = 0;
    list.Clear();
    UiSystem::BuildDrawList(list);
    // Fully faded widgets are left out of the list altogether instead of being drawn transparent.
    EXPECT_EQ(list.quadCount(), 0u);
    group->alpha = 1;
    panel->AddComponent<Mask>()->showMaskGraphic = false;
    list.Clear();
    UiSystem::BuildDrawList(list);
    // The panel's own image is hidden, so just three batches remain: the mask's shape is pushed,
    // the child is drawn at stencil depth 1, and the mask is popped. A push without its pop would
    // go on clipping whatever is drawn later.
    ASSERT_EQ(list.batches().size(), 3u);
    EXPECT_EQ(list.batches()[0].kind, DrawBatch::Kind::MaskPush);
    EXPECT_EQ(list.batches()[1].stencilDepth, 1);
    EXPECT_EQ(list.batches()[2].kind, DrawBatch::Kind::MaskPop);
}

namespace {
// A game component that reads the touches in its Update, as the sabers do.
class TouchReader : public Component {
public:
    // One entry for each touch that began, in the order of Input::touches(), holding the claim as
    // this Update saw it.
    std::vector<bool> claimedAtBegan;
    void Update() override {
        for (const Touch& t : Input::touches())
            if (t.phase == TouchPhase::Began) claimedAtBegan.push_back(Input::IsClaimedByUI(t.fingerId));
    }
};
}  // namespace

TEST_F(WidgetTest, TheGameSeesTheClaimInTheFrameOfThePressWhateverItsUpdateOrder) {
    // Made before any event system of its own scene would run: its Update comes first.
    FrameLoop::ResetForTests();
    auto* reader = GameObject::Create("Sabers")->AddComponent<TouchReader>();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    canvasObject = CreateUiObject("Canvas", nullptr);
    canvasObject->AddComponent<Canvas>();
    // The button covers 10..130 by 10..50, so the finger at (20, 20) is on it and the one at (500,
    // 300) on empty screen.
    MakeButton("Pause", canvasObject->transform(), 10, 10);
    Step();
    Input::FingerDown(0, Vector2(20, 20));
    Input::FingerDown(1, Vector2(500, 300));
    Step();
    // The claim has to be settled before any Update runs. If it were made in the event system's
    // own Update, the reader, created earlier, would still see false for the first finger.
    EXPECT_EQ(reader->claimedAtBegan, (std::vector<bool>{true, false}));
}
