/*
 * Turns 64 spectrum magnitudes per frame into heights, weighting higher bins more strongly and
 * blending them with values kept from earlier frames. The line moves when its owner calls
 * UpdateData, while the two bar displays run from their own Update and do nothing until their bars
 * exist. One bar row is built by Init and removed by Stop; the other is built or removed in Start,
 * according to a stored key.
 */
#include "menu/audio/SpectrumVisualizers.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "maps/SSytem.h"

using namespace engine;
using namespace engine::ui;

namespace InGame::Menu {

void LineSpectrumVisualizer::SetEnabled(bool enabled) {
    if (line) line->SetEnabled(enabled);
}

bool LineSpectrumVisualizer::isEnabled() const { return line && line->enabled(); }

void LineSpectrumVisualizer::UpdateData() {
    if (!isEnabled() || !asource) return;
    asource->GetSpectrumData(samples, 0, FFTWindow::Blackman);
    std::vector<Vector2> points(2 * kBins);
    for (std::size_t i = 0; i < kBins; ++i) {
        // Averages the old height with the new value, so a steady input of 8 starting from 0 gives
        // 4, 6, 7. The factor i + 1 lifts the high bins.
        heights[i] = (heights[i] + samples[i] * static_cast<float>(i + 1) * multiplier) * 0.5f;
        points[i] = Vector2(static_cast<float>(i) / (2 * kBins), heights[i]);
    }
    // Back down through the bins in mirror order; the middle, 64/128, stays open.
    for (std::size_t j = 0; j < kBins; ++j)
        points[kBins + j] = Vector2(static_cast<float>(j + kBins + 1) / (2 * kBins), heights[kBins - 1 - j]);
    line->points = std::move(points);
}

}  // namespace InGame::Menu

void SpectrumVisualizer::Init() { StartCoroutine(BuildBars()); }

Routine SpectrumVisualizer::BuildBars() {
    auto* rect = RectOf(gameObject());
    float w = rect ? rect->rect().width : 0.0f;
    Transform* templ = transform()->GetChild(0);
    if (!templ) co_return;
    bars.assign(kBins, nullptr);
    // The template is active while it is copied so that the copies are visible, then hidden again.
    templ->gameObject()->SetActive(true);
    for (std::size_t i = 0; i < kBins; ++i) {
        GameObject* copy = Instantiate(templ->gameObject(), transform());
        // On a display 640 wide the bars stand 10 apart, from 0 to 630.
        if (auto* r = RectOf(copy)) r->SetAnchoredPosition(Vector2(w * static_cast<float>(i) / kBins, 0));
        bars[i] = copy->GetComponent<Image>();
    }
    templ->gameObject()->SetActive(false);
    isInited = true;
    co_await WaitForEndOfFrame{};
}

void SpectrumVisualizer::Stop() {
    for (int i = transform()->childCount() - 1; i >= 0; --i) {
        GameObject* child = transform()->GetChild(i)->gameObject();
        // The template is recognised by its name, so it must be called "Bar" to survive for the
        // next Init.
        if (child->name != "Bar") Destroy(child);
    }
    if (Transform* first = transform()->GetChild(0)) first->gameObject()->SetActive(false);
    bars.clear();
    isInited = false;
}

void SpectrumVisualizer::Update() {
    if (!isInited || !aSource) return;
    std::vector<float> samples(kBins);
    aSource->GetSpectrumData(samples, 0, FFTWindow::Hamming);
    float sum = 0;
    for (std::size_t i = 0; i < kBins && i < bars.size(); ++i) {
        float v = samples[i] * (multiplier + static_cast<float>(i) * normalizePower);
        if (v > heights[i]) {
            heights[i] = v;
            decrease[i] = decreaseStart;
        } else {
            // The step grows before it is used: with the defaults, a bar at 100 falls to 98.5,
            // 96.25 and 92.875 in silence.
            decrease[i] *= decreaseMultiplier;
            heights[i] -= decrease[i];
        }
        if (bars[i])
            if (auto* r = RectOf(bars[i]->gameObject()))
                r->SetSizeDelta(Vector2(width, std::max(heights[i], 0.0f) + width));
        sum += v;
    }
    AnimateBackground(sum);
}

void SpectrumVisualizer::AnimateBackground(float value) {
    if (!bgVideo) return;
    float k = bgWhiteEffect * value;
    // Squaring keeps quiet passages nearly untinted: k = 0.1 adds 0.01, k = 0.5 adds 0.25. The sum
    // starts from defaultColor each time, so the tint never builds up.
    float white = k * k;
    bgVideo->color =
        Color(defaultColor.r + white, defaultColor.g + white, defaultColor.b + white, defaultColor.a + white);
}

void MenuSpectrum::Start() {
    useMenuMusic = SSytem::GetBool("MenuMusic");
    useKickVideo = SSytem::GetBool("KickVideo");
    if (!spectrum) return;
    // isPlaying guards against building the bars twice when Start is called again; such a repeated
    // call is also what reaches the branch that removes them.
    if (useMenuMusic && !isPlaying) {
        isPlaying = true;
        if (source) source->Play();
        if (Transform* first = spectrum->GetChild(0)) {
            first->gameObject()->SetActive(true);
            for (int i = 1; i < kBars; ++i) Instantiate(first->gameObject(), spectrum.get());
        }
    } else if (!useMenuMusic && isPlaying) {
        isPlaying = false;
        if (source) source->Stop();
        // Hiding the template first lets the loop tell it from the copies, which are still active.
        if (Transform* first = spectrum->GetChild(0)) first->gameObject()->SetActive(false);
        for (int i = spectrum->childCount() - 1; i >= 0; --i) {
            GameObject* child = spectrum->GetChild(i)->gameObject();
            if (child->activeSelf()) Destroy(child);
        }
    }
}

void MenuSpectrum::Update() {
    // The mirrored indexes below need all 126 children, so nothing is drawn before the set is
    // complete.
    if (!useMenuMusic || !spectrum || spectrum->childCount() != kBars || !source) return;
    std::vector<float> samples(kBins);
    source->GetSpectrumData(samples, 0, FFTWindow::Triangle);
    float bass = 0;
    for (int i = 0; i < static_cast<int>(kBins) - 1; ++i) {
        spectrumData[i] -= spectrumDecrease[i];
        if (samples[i] >= spectrumData[i]) {
            spectrumData[i] = samples[i];
            spectrumDecrease[i] = 0.001f;
        } else {
            spectrumDecrease[i] *= 1.2f;
        }
        float height = static_cast<float>(i + 1) * 0.5f * 1000 * spectrumData[i];
        // Bin 0 drives bars 0 and 125, bin 62 the middle pair 62 and 63; bin 63 has no bar.
        for (int bar : {i, kBars - 1 - i})
            if (auto* r = RectOf(spectrum->GetChild(bar)->gameObject()))
                r->SetSizeDelta(Vector2(r->sizeDelta().x, height));
        bass += samples[i] * (2 + 0.1f * static_cast<float>(i));
    }
    if (!video) return;
    if (useKickVideo) {
        float d = video->localScale().x;
        // Moves 40% of the way to the target each frame: with bass at 1 the target is 1.2, and a
        // scale of 1 goes to 1.08, then 1.128.
        d += (1 + 0.2f * bass * bass - d) * 0.4f;
        video->SetLocalScale(Vector3(d, d, d));
    } else if (video->localScale().x != 1) {
        video->SetLocalScale(Vector3(1, 1, 1));
    }
}
