/*
 * Runs the RGB picker window and the page section that edits colours, glow and trail length. In
 * the picker the sliders hold the truth: fields and preview are derived from them, and the result
 * is read back from them. A swatch click starts a task that awaits GetColorAsync, where a worker
 * polls a shared flag until the select button sets it. The task then stores the colour through
 * SSytem, redraws the section and has the shop refill its saber cards. Programmatic slider and
 * field updates go through the non-notifying setters, so handlers do not call one another.
 */
#include "menu/shop/ShopColorSection.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "maps/SSytem.h"
#include "menu/shop/ShopHelper.h"

using engine::Color;

namespace InGame::Menu::Shop {

namespace {

// A float's shortest decimal text: "127" for a whole number, "127.5" otherwise.
std::string DecimalText(float value) {
    // to_chars writes no terminating zero, so the string is built from the range it reports.
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return "0";
    return std::string(buffer, end);
}

// A decimal integer with optional white space around it and an optional sign.
bool ParseInt(const std::string& text, int& out) {
    // from_chars accepts neither leading white space nor a plus sign, so both are stripped by
    // hand: " +42 " gives 42, and blank text fails.
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return false;
    std::size_t last = text.find_last_not_of(" \t\r\n");
    const char* first = text.data() + begin;
    const char* end = text.data() + last + 1;
    if (*first == '+') ++first;
    auto [stop, error] = std::from_chars(first, end, out);
    // The whole text must be used up, so "12a" and "127.5" fail, as does a number too large for
    // int. After a failure out may already hold the leading digits; use it only when the result is
    // true.
    return error == std::errc() && stop == end;
}

}  // namespace

engine::Task<Color> ColorPickerUI::GetColorAsync(Color startColor) {
    // Must be cleared before the worker starts: the flag is still true from the last selection and
    // would complete the new request at once.
    isColorSelected->store(false);
    if (overlay) overlay->SetActive(true);
    SetColor(startColor);
    engine::Ref<ColorPickerUI> self(this);
    // The worker holds shared copies of the two flags instead of the component, so it can go on
    // polling after the picker is destroyed. It occupies its thread until one of them is set.
    co_await engine::Tasks::Run([selected = isColorSelected, gone = gone_] {
        while (!selected->load() && !gone->load()) std::this_thread::sleep_for(std::chrono::milliseconds(16));
    });
    // The wait also ends when the picker is destroyed; there are no sliders left to read then, and
    // the awaiting caller gets an exception.
    if (!self) throw std::runtime_error("The colour picker closed before a colour was chosen");
    co_return self->PreviewColor();
}

// Without this a worker waiting on a closed picker would loop forever.
void ColorPickerUI::OnDestroy() { gone_->store(true); }

// Sliders work in 0 to 255, colours in 0 to 1. The slider handlers stay silent here, so fields and
// preview are refreshed explicitly. The alpha of c is dropped.
void ColorPickerUI::SetColor(Color c) {
    if (redSlider) redSlider->SetValueWithoutNotify(c.r * 255);
    if (greenSlider) greenSlider->SetValueWithoutNotify(c.g * 255);
    if (blueSlider) blueSlider->SetValueWithoutNotify(c.b * 255);
    RefreshFields();
    RefreshPreview();
}

void ColorPickerUI::OnSliderValueChange() {
    RefreshFields();
    RefreshPreview();
}

void ColorPickerUI::RefreshFields() {
    auto write = [](const engine::Ref<engine::ui::InputField>& field, const engine::Ref<engine::ui::Slider>& slider) {
        if (field && slider) field->SetTextWithoutNotify(DecimalText(slider->value()));
    };
    write(redField, redSlider);
    write(greenField, greenSlider);
    write(blueField, blueSlider);
}

void ColorPickerUI::OnFieldValueChanged() { RefreshSliders(); }

// Text that does not parse, such as a half-typed or fractional number, leaves its slider where it
// was. The fields are not rewritten from here, so typing is not disturbed.
void ColorPickerUI::RefreshSliders() {
    auto read = [](const engine::Ref<engine::ui::InputField>& field, const engine::Ref<engine::ui::Slider>& slider) {
        int value = 0;
        if (field && slider && ParseInt(field->text(), value)) slider->SetValueWithoutNotify(static_cast<float>(value));
    };
    read(redField, redSlider);
    read(greenField, greenSlider);
    read(blueField, blueSlider);
    RefreshPreview();
}

Color ColorPickerUI::PreviewColor() const {
    auto channel = [](const engine::Ref<engine::ui::Slider>& slider) {
        // Drops the fraction to get a whole 8-bit level: 127.9 becomes 127 / 255, about 0.498. A
        // missing slider counts as 0.
        return slider ? std::trunc(slider->value()) / 255.0f : 0.0f;
    };
    return Color(channel(redSlider), channel(greenSlider), channel(blueSlider), 1);
}

void ColorPickerUI::RefreshPreview() {
    if (preview) preview->color = PreviewColor();
}

void ColorPickerUI::OnPresetBtnClick(engine::ui::Image* copyFromImage) {
    if (copyFromImage) SetColor(copyFromImage->color);
}

// Hides the window at once; the waiting task reads the sliders afterwards, when it resumes.
void ColorPickerUI::OnSelectButtonClick() {
    isColorSelected->store(true);
    if (overlay) overlay->SetActive(false);
}

}  // namespace InGame::Menu::Shop

namespace InGame::UI::Menu::Shop {

void ShopColorSection::Refresh() {
    if (leftSaberColorImg) leftSaberColorImg->color = SSytem::leftColor();
    if (rightSaberColorImg) rightSaberColorImg->color = SSytem::rightColor();
    if (leftCubeColorImg) leftCubeColorImg->color = SSytem::leftDirColor();
    if (rightCubeColorImg) rightCubeColorImg->color = SSytem::rightDirColor();
    // Silent updates matter here: a change handler would store all five sliders while some still
    // show old values.
    auto set = [](const engine::Ref<engine::ui::Slider>& slider, int value) {
        if (slider) slider->SetValueWithoutNotify(static_cast<float>(value));
    };
    set(glowSaberLeftSlider, SSytem::GlowPowerSaberLeft());
    set(glowSaberRightSlider, SSytem::GlowPowerSaberRight());
    set(glowCubeLeftSlider, SSytem::GlowPowerCubeLeft());
    set(glowCubeRightSlider, SSytem::GlowPowerCubeRight());
    set(trailLengthSlider, SSytem::TrailLength());
}

// Serves all five sliders, so moving one stores the whole set. A missing slider writes back the
// value already stored, and fractions are cut off: 7.9 is stored as 7.
void ShopColorSection::OnGlowPowerSliderChange() {
    auto value = [](const engine::Ref<engine::ui::Slider>& slider, int fallback) {
        return slider ? static_cast<int>(slider->value()) : fallback;
    };
    SSytem::GlowPowerSaberLeft(value(glowSaberLeftSlider, SSytem::GlowPowerSaberLeft()));
    SSytem::GlowPowerSaberRight(value(glowSaberRightSlider, SSytem::GlowPowerSaberRight()));
    SSytem::GlowPowerCubeLeft(value(glowCubeLeftSlider, SSytem::GlowPowerCubeLeft()));
    SSytem::GlowPowerCubeRight(value(glowCubeRightSlider, SSytem::GlowPowerCubeRight()));
    // Each setter writes the store's file.
    SSytem::TrailLength(value(trailLengthSlider, SSytem::TrailLength()));
}

void ShopColorSection::OnSaberColorBtnClick(int hand) { PickSaberColor(hand); }

void ShopColorSection::OnCubeColorBtnClick(int hand) { PickCubeColor(hand); }

// hand is -1 for left and 1 for right. Another value opens the picker on the right colour but
// stores nothing. If the picker is destroyed first, the exception ends the task before anything is
// stored.
engine::Task<void> ShopColorSection::PickSaberColor(int hand) {
    if (!colorPicker) co_return;
    Color start = hand == -1 ? SSytem::leftColor() : SSytem::rightColor();
    engine::Ref<ShopColorSection> self(this);
    Color picked = co_await colorPicker->GetColorAsync(start);
    // Stored before the check on self, because the setters are static: the choice is kept even if
    // this section went away during the wait.
    if (hand == -1)
        SSytem::leftColor(picked);
    else if (hand == 1)
        SSytem::rightColor(picked);
    if (!self) co_return;
    self->Refresh();
    if (self->shop) self->shop->FillSabersView();
}

// The same sequence for the arrow colours, which live under the Dir accessors.
engine::Task<void> ShopColorSection::PickCubeColor(int hand) {
    if (!colorPicker) co_return;
    Color start = hand == -1 ? SSytem::leftDirColor() : SSytem::rightDirColor();
    engine::Ref<ShopColorSection> self(this);
    Color picked = co_await colorPicker->GetColorAsync(start);
    if (hand == -1)
        SSytem::leftDirColor(picked);
    else if (hand == 1)
        SSytem::rightDirColor(picked);
    if (!self) co_return;
    self->Refresh();
    if (self->shop) self->shop->FillSabersView();
}

void ShopColorSection::OnColorpicked(Color clr) {
    if (colorpickingForId == -1)
        SSytem::leftColor(clr);
    else if (colorpickingForId == 1)
        SSytem::rightColor(clr);
}

}  // namespace InGame::UI::Menu::Shop
