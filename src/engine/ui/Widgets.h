#pragma once
// The widget pack of the game's screens: a drop-down list, a horizontal selector (arrows through
// titled items), a progress bar and the loading spinner.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

// A button that shows the chosen option and opens a list of all options over everything else.
// The list is made from `listTemplate` (kept hidden): a copy is shown on a canvas of its own, its
// first Toggle is the row template, and each row's Text shows an option.
class Dropdown : public Selectable, public PointerClickHandler {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
    };
    Ref<Text> captionText;
    Ref<Image> captionImage;
    Ref<RectTransform> listTemplate;
    std::vector<OptionData> options;
    WidgetEvent<int> onValueChanged;

    int value() const { return value_; }
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    void RefreshShownValue();

    bool isShown() const { return static_cast<bool>(list_); }
    void Show();
    void Hide();
    // The rows of the open list (empty when closed), in option order.
    std::vector<Toggle*> shownItems() const;

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& data) override;

private:
    void Set(int value, bool notify);
    int value_ = 0;
    Ref<GameObject> list_;
    Ref<GameObject> blocker_;
};

// "< Item >": previous and next buttons step through titled items.
class HorizontalSelector : public Component {
public:
    Ref<Text> label;
    Ref<Button> previousButton;
    Ref<Button> nextButton;
    std::vector<std::string> items;
    bool loop = false;
    WidgetEvent<int> onIndexChanged;

    int index() const { return index_; }
    void SetIndex(int index);
    void SetIndexWithoutNotify(int index);
    void Next();
    void Previous();

    // The arrows are bound at Start, when the scene has set them.
    void Start() override;

private:
    void Set(int index, bool notify);
    void Refresh();
    int index_ = 0;
    bool bound_ = false;
};

// A bar filled from 0 to 1: a filled image, or a rectangle stretched by its anchors.
class ProgressBar : public Component {
public:
    Ref<Image> fillImage;
    Ref<RectTransform> fillRect;
    Ref<Text> percentText;
    float value() const { return value_; }
    void SetValue(float value);

private:
    float value_ = 0;
};

// The loading circle: spins its target (its own object by default) while shown.
class LoadingSpinner : public Component {
public:
    Ref<GameObject> target;
    float degreesPerSecond = 270;
    bool playing() const { return playing_; }
    void Play();
    void Stop();
    void Update() override;

private:
    bool playing_ = false;
};

}  // namespace engine::ui
