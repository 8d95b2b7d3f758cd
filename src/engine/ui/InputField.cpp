/*
 * Edits a string from keys, pointer and code, and keeps the Text component that shows it in step.
 * Typed, pasted and assigned text passes through Validate before reaching text_. The caret and the
 * anchor, the other end of a selection, count code points, and ByteOffset turns them into byte
 * positions whenever the UTF-8 string is cut. Update edits only while the field is focused;
 * ActivateInputField starts that state and DeactivateInputField ends it. InputCaret sits beside
 * the Text and reads the field's state to draw the selection and the caret.
 */
#include "engine/ui/InputField.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {
namespace {

// An entry holds the UTF-8 bytes of one character, so the entry count is the length in characters:
// "é" gives one entry of two bytes.
std::vector<std::string> SplitCodePoints(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        NextCodePoint(text, i);
        out.push_back(text.substr(start, i - start));
    }
    return out;
}

bool Ctrl() { return Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl); }
bool Shift() { return Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift); }

}  // namespace

void InputField::Awake() {
    Selectable::Awake();
    EnsureCaret();
    RefreshDisplay();
}

void InputField::Start() {
    EnsureCaret();
    RefreshDisplay();
}

void InputField::EnsureCaret() {
    if (Text* t = textComponent.get()) {
        // With rich text on, typed tags could be taken as markup instead of being shown.
        t->supportRichText = false;
        InputCaret* caret = t->GetComponent<InputCaret>();
        if (!caret) caret = t->gameObject()->AddComponent<InputCaret>();
        caret->field = this;
        caret->raycastTarget = false;
    }
}

int InputField::Length() const { return static_cast<int>(SplitCodePoints(text_).size()); }

std::size_t InputField::ByteOffset(int characters) const {
    std::size_t i = 0;
    for (int k = 0; k < characters && i < text_.size(); ++k) NextCodePoint(text_, i);
    return i;
}

// Returns only the part of typed that may go in at insertAt, not the whole text. Any selection
// must already be gone from current, since its length counts towards the limit: limit 5, "abc" and
// typed "xyz" give "xy".
std::string InputField::Validate(const std::string& current, int insertAt, const std::string& typed) const {
    std::string accepted;
    int length = static_cast<int>(SplitCodePoints(current).size());
    std::size_t insertByte = 0;
    for (int k = 0; k < insertAt && insertByte < current.size(); ++k) NextCodePoint(current, insertByte);
    std::string before = current.substr(0, insertByte);
    for (const std::string& ch : SplitCodePoints(typed)) {
        if (characterLimit > 0 && length >= characterLimit) break;
        unsigned char c = static_cast<unsigned char>(ch[0]);
        bool ascii = ch.size() == 1;
        // Control characters are dropped for every content type; a newline passes here only in a
        // multi-line field and must still suit the content type below.
        if (ascii && (c < 0x20 || c == 0x7F) && !(c == '\n' && lineType == LineType::MultiLineNewline)) continue;
        std::string sofar = before + accepted;
        bool ok = true;
        switch (contentType) {
            case ContentType::Standard:
            case ContentType::Password:
                break;
            case ContentType::IntegerNumber:
                // A minus is taken only as the very first character: "--5" into an empty field
                // gives "-5".
                ok = ascii && (std::isdigit(c) ||
                               (c == '-' && sofar.empty() && insertAt == 0 && current.find('-') == std::string::npos));
                break;
            case ContentType::DecimalNumber:
                // Both current and accepted are searched, so a single paste can't bring in a
                // second point: "1.2.3" becomes "1.23".
                ok = ascii &&
                     (std::isdigit(c) || (c == '-' && sofar.empty() && insertAt == 0) ||
                      (c == '.' && current.find('.') == std::string::npos && accepted.find('.') == std::string::npos));
                break;
            case ContentType::Pin:
                ok = ascii && std::isdigit(c);
                break;
            case ContentType::Alphanumeric:
                ok = ascii && std::isalnum(c);
                break;
            case ContentType::EmailAddress: {
                static const std::string extra = "!#$%&'*+-/=?^_`{|}~.";
                bool at = c == '@' && current.find('@') == std::string::npos && accepted.find('@') == std::string::npos;
                ok = ascii && (std::isalnum(c) || extra.find(static_cast<char>(c)) != std::string::npos || at);
                break;
            }
        }
        if (!ok) continue;
        accepted += ch;
        ++length;
    }
    return accepted;
}

void InputField::SetText(const std::string& text) { Set(text, true); }
void InputField::SetTextWithoutNotify(const std::string& text) { Set(text, false); }

void InputField::Set(const std::string& text, bool notify) {
    // Text set by code obeys the same content rules and limit as typed text.
    std::string valid = Validate("", 0, text);
    // An unchanged text still refreshes the display but leaves the caret alone and sends no event.
    if (valid == text_) {
        RefreshDisplay();
        return;
    }
    text_ = valid;
    caret_ = anchor_ = std::min(caret_, Length());
    if (!focused_) caret_ = anchor_ = Length();
    RefreshDisplay();
    if (notify) onValueChanged.Invoke(text_);
}

std::string InputField::DisplayText() const {
    if (contentType != ContentType::Password) return text_;
    // One asterisk for each character keeps caret positions the same in the shown and the real
    // text.
    return std::string(SplitCodePoints(text_).size(), asteriskChar);
}

void InputField::RefreshDisplay() {
    if (Text* t = textComponent.get()) t->SetText(DisplayText());
    if (Graphic* p = placeholder.get()) p->gameObject()->SetActive(text_.empty());
}

void InputField::SetCaretPosition(int position) {
    caret_ = anchor_ = std::clamp(position, 0, Length());
    blink_ = 0;
}

void InputField::SelectAll() {
    anchor_ = 0;
    caret_ = Length();
}

std::string InputField::SelectedText() const {
    // The anchor may lie on either side of the caret. In "héllo", positions 1 and 4 are bytes 1
    // and 5, which gives "éll".
    int from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
    return text_.substr(ByteOffset(from), ByteOffset(to) - ByteOffset(from));
}

bool InputField::submittedThisFrame() const { return submittedFrame_ == Time::frameCount(); }

void InputField::ActivateInputField() {
    if (!IsInteractable() || readOnly) return;
    if (!focused_) {
        EnsureCaret();
        focused_ = true;
        caret_ = anchor_ = Length();
        blink_ = 0;
    }
    // Selecting can lead back here through OnSelect; focused_ is already set, so the caret isn't
    // reset again.
    if (EventSystem::currentSelectedGameObject() != gameObject()) EventSystem::SetSelectedGameObject(gameObject());
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the event and the deselection, so a nested call through OnDeselect returns at
    // once and onEndEdit fires once for one edit.
    focused_ = false;
    anchor_ = caret_;
    onEndEdit.Invoke(text_);
    if (EventSystem::currentSelectedGameObject() == gameObject()) EventSystem::SetSelectedGameObject(nullptr);
}

void InputField::OnSelect() { ActivateInputField(); }
void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (!IsInteractable()) return;
    bool wasFocused = focused_;
    ActivateInputField();
    // The press that gives focus leaves the caret at the end; only a later press moves it to the
    // pointer.
    if (wasFocused) SetCaretPosition(CaretFromPoint(data.position));
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

int InputField::CaretFromPoint(Vector2 screenPoint) const {
    Text* t = textComponent.get();
    if (!t || !t->rectTransform()) return Length();
    Rect r = t->rectTransform()->rect();
    Vector2 local = t->rectTransform()->ScreenToLocal(screenPoint) - r.min();
    const auto& layout = t->layout();
    int best = Length();
    float bestDistance = 1e30f;
    for (const PlacedGlyph& g : layout.glyphs) {
        for (int side = 0; side < 2; ++side) {
            float x = g.x + side * g.advance;
            // A glyph offers its left edge as sourceIndex and its right edge as one more. Height
            // difference weighs four times as much, which favours the pointer's own line. With x
            // 10, advance 8 and sourceIndex 3, a point at 17 on the baseline is 7 and 1 away and
            // gives 4.
            float d = std::fabs(local.x - x) + std::fabs(local.y - g.y) * 4;
            if (d < bestDistance) {
                bestDistance = d;
                best = g.sourceIndex + side;
            }
        }
    }
    if (layout.glyphs.empty()) best = 0;
    return std::clamp(best, 0, Length());
}

// Leaves the display and the event to the caller, which compares the text before and after.
void InputField::DeleteSelection() {
    int from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
    if (from == to) return;
    text_.erase(ByteOffset(from), ByteOffset(to) - ByteOffset(from));
    caret_ = anchor_ = from;
}

void InputField::Insert(const std::string& typed) {
    std::string before = text_;
    int from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
    std::string withoutSelection = text_;
    withoutSelection.erase(ByteOffset(from), ByteOffset(to) - ByteOffset(from));
    // Validating against the text without the selection lets the replaced characters free room:
    // with limit 5 and "ell" selected in "hello", typing "abcd" gives "habco".
    std::string accepted = Validate(withoutSelection, from, typed);
    if (accepted.empty() && from == to) return;
    DeleteSelection();
    text_.insert(ByteOffset(caret_), accepted);
    caret_ = anchor_ = caret_ + static_cast<int>(SplitCodePoints(accepted).size());
    if (text_ != before) {
        RefreshDisplay();
        onValueChanged.Invoke(text_);
    }
}

void InputField::Update() {
    Selectable::Update();
    if (!focused_) return;
    blink_ += Time::unscaledDeltaTime();
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    std::string before = text_;
    // Sends the event only if the text differs, then moves before on, so two keys in one frame
    // each report their own change.
    auto changed = [&] {
        if (text_ != before) {
            RefreshDisplay();
            onValueChanged.Invoke(text_);
            before = text_;
        }
        blink_ = 0;
    };
    if (Ctrl()) {
        if (Input::GetKeyDown(KeyCode::A)) SelectAll();
        if (Input::GetKeyDown(KeyCode::C) && contentType != ContentType::Password) Input::SetClipboard(SelectedText());
        if (Input::GetKeyDown(KeyCode::X) && contentType != ContentType::Password) {
            Input::SetClipboard(SelectedText());
            DeleteSelection();
            changed();
        }
        if (Input::GetKeyDown(KeyCode::V)) {
            std::string pasted = Input::clipboard();
            // Validate would drop the newlines and join the words; this way the lines "a" and "b"
            // become "a b".
            if (lineType == LineType::SingleLine) std::replace(pasted.begin(), pasted.end(), '\n', ' ');
            Insert(pasted);
            before = text_;
        }
    } else if (!Input::inputString().empty()) {
        Insert(Input::inputString());
        before = text_;
    }
    if (Input::GetKeyDown(KeyCode::Backspace)) {
        if (caret_ == anchor_ && caret_ > 0) anchor_ = caret_ - 1;
        DeleteSelection();
        changed();
    }
    if (Input::GetKeyDown(KeyCode::Delete)) {
        if (caret_ == anchor_ && caret_ < Length()) anchor_ = caret_ + 1;
        DeleteSelection();
        changed();
    }
    auto moveTo = [&](int position) {
        caret_ = std::clamp(position, 0, Length());
        if (!Shift()) anchor_ = caret_;
        blink_ = 0;
    };
    if (Input::GetKeyDown(KeyCode::LeftArrow))
        moveTo(caret_ == anchor_ || Shift() ? caret_ - 1 : std::min(caret_, anchor_));
    if (Input::GetKeyDown(KeyCode::RightArrow))
        moveTo(caret_ == anchor_ || Shift() ? caret_ + 1 : std::max(caret_, anchor_));
    if (Input::GetKeyDown(KeyCode::Home)) moveTo(0);
    if (Input::GetKeyDown(KeyCode::End)) moveTo(Length());
    bool enter = Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter);
    if (enter) {
        if (lineType == LineType::MultiLineNewline && !Ctrl()) {
            Insert("\n");
        } else {
            // Set before the edit ends, so an onEndEdit listener already sees submittedThisFrame()
            // as true; onSubmit comes after it.
            submittedFrame_ = Time::frameCount();
            DeactivateInputField();
            onSubmit.Invoke(text_);
        }
    } else if (Input::GetKeyDown(KeyCode::Escape)) {
        DeactivateInputField();
    }
}

void InputCaret::Draw(DrawContext& context) {
    InputField* f = field.get();
    Text* text = GetComponent<Text>();
    if (!f || !f->isFocused() || !text || !rectTransform()) return;
    const TextLayoutResult& layout = text->layout();
    Rect r = rectTransform()->rect();
    LineMetrics line = text->font ? text->font->Line(text->fontSize) : LineMetrics{};
    // Takes the right edge of the last glyph whose sourceIndex is below index, and passes back its
    // baseline. When there is none, x is the start of the first line. With no lines at all x is 0
    // and the baseline puts the ascender at the top of the rectangle.
    auto caretX = [&](int index, float& baseline) {
        baseline = layout.lines.empty() ? r.height - line.ascender : layout.lines.front().baseline;
        float x = 0;
        if (!layout.lines.empty()) {
            const TextLine& first = layout.lines.front();
            x = first.glyphCount == 0 ? 0 : layout.glyphs[first.firstGlyph].x;
        }
        for (const PlacedGlyph& g : layout.glyphs) {
            if (g.sourceIndex < index) {
                x = g.x + g.advance;
                baseline = g.y;
            }
        }
        return x;
    };
    float baseline = 0;
    int from = std::min(f->caret_, f->anchor_), to = std::max(f->caret_, f->anchor_);
    if (from != to) {
        float b0 = 0, b1 = 0;
        float x0 = caretX(from, b0), x1 = caretX(to, b1);
        if (b0 == b1) {
            Color32 c(Color(f->selectionColor.r, f->selectionColor.g, f->selectionColor.b,
                            f->selectionColor.a * context.alpha));
            DrawQuad(context, nullptr,
                     Rect(r.x + x0, r.y + b0 + line.descender, x1 - x0, line.ascender - line.descender), 0, 0, 1, 1, c);
        }
    }
    // The caret blinks every half second.
    if (static_cast<int>(f->blink_ * 2) % 2 == 1) return;
    // Reached only in the visible half of the blink: a blink_ of 0.3 gives 0 and draws, 0.7 gives
    // 1 and does not. Moving the caret resets blink_ to 0, so it shows at once in its new place.
    float x = caretX(f->caret_, baseline);
    Color32 c(Color(f->caretColor.r, f->caretColor.g, f->caretColor.b, f->caretColor.a * context.alpha));
    DrawQuad(context, nullptr, Rect(r.x + x, r.y + baseline + line.descender, 2, line.ascender - line.descender), 0, 0,
             1, 1, c);
}

}  // namespace engine::ui
