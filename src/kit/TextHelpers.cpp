/*
 * Keeps panels, heading lines and typed text in step with Text components by polling. The sizing
 * classes and the splitter remember the last string they saw and lay out again when it differs, so
 * a change of padding, margin or colour alone is not noticed and needs a direct call. The
 * typewriter instead advances a byte index through its own string and appends each piece to the
 * widget.
 */
#include "kit/TextHelpers.h"

#include <algorithm>

#include "engine/core/GameObject.h"

using namespace engine;
using namespace engine::ui;

void TextContainer::Awake() {
    if (RectTransform* r = RectOf(this)) defaultRect = {r->width(), r->height()};
    UpdateThis();
    Remember();
}

void TextContainer::Update() {
    if (!texts) return;
    // A different count already means a change and skips the loop, which keeps the index inside
    // prevTextsValue.
    bool changed = prevTextsValue.size() != texts->size();
    for (std::size_t i = 0; !changed && i < texts->size(); ++i) {
        Text* t = (*texts)[i].get();
        changed = (t ? t->text() : std::string()) != prevTextsValue[i];
    }
    if (!changed) return;
    Remember();
    UpdateThis();
}

void TextContainer::Remember() {
    prevTextsValue.clear();
    if (!texts) return;
    // A missing text is remembered as an empty string, the same value Update compares with, so the
    // indexes of both lists stay aligned.
    for (const auto& t : *texts) prevTextsValue.push_back(t ? t->text() : std::string());
}

void TextContainer::UpdateThis() {
    RectTransform* own = RectOf(this);
    if (!texts || !own) return;
    float largestWidth = 0, largestHeight = 0;
    for (const auto& ref : *texts) {
        Text* t = ref.get();
        if (!t) continue;
        // An axis that is not extended starts from the current size, yet minSize below can still
        // raise it. Extended, a preferred width of 80 with padding 10 gives 100.
        float w = extendHorizont ? t->preferredWidth() + 2 * padding.x : own->width();
        float h = extendVertical ? t->preferredHeight() + 2 * padding.y : own->height();
        largestWidth = std::max(largestWidth, std::max(w, minSize.x));
        largestHeight = std::max(largestHeight, std::max(h, minSize.y));
    }
    // minSize is applied per text inside the loop, so a list that is empty or holds just missing
    // texts sets both sizes to 0.
    own->SetSizeWithCurrentAnchors(Axis::Horizontal, largestWidth);
    own->SetSizeWithCurrentAnchors(Axis::Vertical, largestHeight);
}

void TextExtender::Awake() {
    Refit();
    if (Text* t = text.get()) prevText = t->text();
}

void TextExtender::Update() {
    Text* t = text.get();
    if (!t || t->text() == prevText) return;
    prevText = t->text();
    Refit();
}

void TextExtender::Refit() {
    Text* t = text.get();
    RectTransform* own = RectOf(this);
    if (!enabled() || !t || !own) return;
    // The margin counts on both sides: a preferred width of 120 with a margin of 15 gives 150.
    float w = t->preferredWidth() + 2 * margin.x;
    own->SetSizeWithCurrentAnchors(Axis::Horizontal, w);
    own->SetSizeWithCurrentAnchors(Axis::Vertical, 0);
    // The text wraps at the new width before its height is measured.
    own->SetSizeWithCurrentAnchors(Axis::Vertical, t->preferredHeight() + 2 * margin.y);
}

void TextSplitter::Start() {
    if (Text* t = GetComponent<Text>()) prevText = t->text();
    Layout();
}

void TextSplitter::Update() {
    Text* t = GetComponent<Text>();
    if (!t || t->text() == prevText) return;
    prevText = t->text();
    Layout();
}

// Looks in the slot first, then for a child of that name, and creates one last. The result is kept
// in the slot, so repeated layouts reuse the same line.
RectTransform* TextSplitter::LineNamed(const char* name, Ref<RectTransform>& slot) {
    if (RectTransform* line = slot.get()) return line;
    Transform* found = transform()->Find(name);
    GameObject* line = found ? found->gameObject() : CreateUiObject(name, transform());
    slot = RectOf(line);
    return slot.get();
}

void TextSplitter::Layout() {
    Text* heading = GetComponent<Text>();
    if (!isActiveAndEnabled() || !heading) return;
    float textWidth = heading->preferredWidth();
    LayoutLine(LineNamed("LeftLine", leftLine), true, textWidth);
    LayoutLine(LineNamed("RightLine", rightLine), false, textWidth);
}

// Needs a Text on this object when copyFromText is set; Layout has checked that before calling.
void TextSplitter::LayoutLine(RectTransform* line, bool left, float textWidth) {
    if (!line) return;
    auto* image = line->gameObject()->GetComponent<Image>();
    if (!image) image = line->gameObject()->AddComponent<Image>();
    image->raycastTarget = false;
    image->color = copyFromText ? GetComponent<Text>()->color : color;
    // Measured from the heading's centre. With the default padding of 70 and a text 200 wide this
    // is 170, so in a heading 800 wide the left line runs from 100 to 230.
    float fromText = paddingFromText + textWidth / 2;
    if (left) {
        line->SetAnchors({0, 0.5f}, {0.5f, 0.5f});
        line->SetOffsetMin({paddingFromEdge, 0});
        line->SetOffsetMax({-fromText, width});
    } else {
        line->SetAnchors({0.5f, 0.5f}, {1, 0.5f});
        line->SetOffsetMin({fromText, 0});
        line->SetOffsetMax({-paddingFromEdge, width});
    }
    // Keeps the x that follows from the offsets and replaces just the height, so this has to come
    // after them.
    line->SetAnchoredPosition({line->anchoredPosition().x, yOffset});
    line->SetLocalScale(Vector3::one());
}

namespace {

// The length in bytes of the UTF-8 character that starts at `i`; a stray byte counts alone.
int CharacterLength(const std::string& s, std::size_t i) {
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so a character starting with 0xC3
    // takes two bytes.
    auto lead = static_cast<unsigned char>(s[i]);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // Checks that every following byte exists and has the continuation form 10xxxxxx, so a cut-off
    // character never reads past the string's end.
    for (int k = 1; k < length; ++k)
        if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return length;
}

}  // namespace

void AnimatedText::StartAnimate() {
    if (Text* t = GetComponent<Text>()) t->SetText("");
    typingIndex = 0;
    isTyping = true;
}

void AnimatedText::Update() {
    const auto length = static_cast<int>(text.size());
    // Also ends an empty text at once, as 0 >= 0.
    if (typingIndex >= length) {
        isTyping = false;
        return;
    }
    Text* widget = GetComponent<Text>();
    if (!isTyping || !widget) return;
    // With skipFrames at 2, two frames are counted here and the third one types. A tag does not
    // reset the counter, so what follows it is typed on the next frame: "<b>Hi" puts in "<b>",
    // then "H" without a wait.
    if (skipFramesDelta < skipFrames) {
        ++skipFramesDelta;
        return;
    }
    std::string shown = widget->text();
    // A "<" that is the text's last character has no tag after it: it is typed as it is (the tag
    // scan would take nothing and the typing would never end).
    if (text[typingIndex] == '<' && typingIndex < length - 1) {
        // The tag goes in at once; the scan never takes the text's last character, so a tag that
        // ends the text gets its ">" in the next step.
        while (typingIndex < length - 1) {
            char c = text[typingIndex++];
            shown += c;
            if (c == '>') break;
        }
    } else {
        // Taking whole characters keeps half a UTF-8 sequence from reaching the widget.
        int n = CharacterLength(text, static_cast<std::size_t>(typingIndex));
        shown.append(text, static_cast<std::size_t>(typingIndex), static_cast<std::size_t>(n));
        typingIndex += n;
        skipFramesDelta = 0;
    }
    widget->SetText(std::move(shown));
}
