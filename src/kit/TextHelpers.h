#pragma once
// Panels that follow their texts: a container as large as the largest of several texts, a panel as
// large as one text, a heading with a line on each side, and a typewriter that types a text out.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

// Sizes its own rectangle to the largest of its texts (plus padding), along the axes it extends.
class TextContainer : public engine::Component {
public:
    // Absent: the container is left alone; empty: it shrinks to nothing.
    std::optional<std::vector<engine::Ref<engine::ui::Text>>> texts;
    std::vector<std::string> prevTextsValue;
    bool extendHorizont = false;
    bool extendVertical = false;
    engine::Vector2 padding;
    engine::Vector2 minSize;
    engine::Vector2 defaultRect;

    void Awake() override;
    void Update() override;
    // Refits now (a screen that has just filled the texts calls it).
    void UpdateThis();

private:
    void Remember();
};

// Sizes its own rectangle to one text plus a margin: the width first, then the height the text
// takes at that width.
class TextExtender : public engine::Component {
public:
    engine::Ref<engine::ui::Text> text;
    std::string prevText;
    engine::Vector2 margin;

    void Awake() override;
    void Update() override;
    void Refit();
};

// A heading (the Text on this object) with a line on each side that ends short of the text.
class TextSplitter : public engine::Component {
public:
    float paddingFromText = 70;
    float paddingFromEdge = 100;
    float width = 3;
    float yOffset = -2;
    bool copyFromText = true;
    engine::Color color = engine::Color::white();
    engine::Ref<engine::ui::RectTransform> leftLine, rightLine;
    std::string prevText;

    void Start() override;
    // The engine has no separate physics step: the text is looked at every frame.
    void Update() override;
    void Layout();

private:
    engine::ui::RectTransform* LineNamed(const char* name, engine::Ref<engine::ui::RectTransform>& slot);
    void LayoutLine(engine::ui::RectTransform* line, bool left, float textWidth);
};

// Types `text` into the Text on this object, one character every `skipFrames` + 1 frames; a
// rich-text tag goes in whole.
class AnimatedText : public engine::Component {
public:
    std::string text;
    bool isTyping = false;
    int typingIndex = 0;  // bytes of `text` typed so far
    int skipFrames = 0;
    int skipFramesDelta = 0;

    void Start() override { StartAnimate(); }
    void Update() override;
    // Types the text again from its start.
    void StartAnimate();
};
