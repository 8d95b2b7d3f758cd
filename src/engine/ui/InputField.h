#pragma once
// A one-line (or multi-line) text entry: typed text, Backspace/Delete, arrows with Shift for a
// selection, Home/End, Ctrl+A/C/X/V with the clipboard, Return to submit. The content type
// decides which characters are taken and how the text is shown (a password as asterisks).
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class InputField : public Selectable, public PointerClickHandler, public SelectHandler {
public:
    enum class ContentType { Standard, Password, IntegerNumber, DecimalNumber, Alphanumeric, EmailAddress, Pin };
    enum class LineType { SingleLine, MultiLineNewline };

    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    int characterLimit = 0;  // in characters; 0 is no limit
    char asteriskChar = '*';
    Color caretColor{0.2f, 0.2f, 0.2f, 1};
    Color selectionColor{0.66f, 0.8f, 1, 0.75f};
    bool readOnly = false;

    WidgetEvent<const std::string&> onValueChanged;
    WidgetEvent<const std::string&> onEndEdit;
    WidgetEvent<const std::string&> onSubmit;

    const std::string& text() const { return text_; }
    void SetText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();
    // Caret and selection in characters (code points) from the start.
    int caretPosition() const { return caret_; }
    void SetCaretPosition(int position);
    int selectionAnchorPosition() const { return anchor_; }
    void SelectAll();
    std::string SelectedText() const;
    // Whether the Return key ended the edit this frame (a chat field sends only then).
    bool submittedThisFrame() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& data) override;
    void OnPointerDown(PointerEventData& data) override;
    void OnSelect() override;
    void OnDeselect() override;

    // The text as displayed (asterisks for a password).
    std::string DisplayText() const;
    // Keeps the characters the content type allows and the limit; public for tests.
    std::string Validate(const std::string& current, int insertAt, const std::string& typed) const;

private:
    friend class InputCaret;
    void Set(const std::string& text, bool notify);
    void Insert(const std::string& typed);
    void DeleteSelection();
    void RefreshDisplay();
    void EnsureCaret();
    int Length() const;
    std::size_t ByteOffset(int characters) const;
    int CaretFromPoint(Vector2 screenPoint) const;

    std::string text_;
    int caret_ = 0, anchor_ = 0;
    bool focused_ = false;
    int submittedFrame_ = -1;
    float blink_ = 0;
};

// Draws the caret and the selection of the input field that owns the text it sits beside.
class InputCaret : public Graphic {
public:
    Ref<InputField> field;
    void Draw(DrawContext& context) override;
};

}  // namespace engine::ui
