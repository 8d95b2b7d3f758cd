#pragma once
// The menu's spectrum displays. Each reads the engine's 64-bin spectrum read-out of an audio source
// (channel 0) once a frame, with a window of its own:
//   LineSpectrumVisualizer  a line rising through the bins to the middle and falling back through
//                           them mirrored (Blackman), smoothed over two frames; the menu music
//                           drives it
//   SpectrumVisualizer      a row of 64 bars that jump to each peak and fall off ever faster
//                           (Hamming), tinting a background picture with the loudness
//   MenuSpectrum            126 mirrored bars over the music of its own source (triangle) and a
//                           background that pulses with the bass, switched by two keys of the
//                           key/value store
#include <cstddef>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LineRenderer.h"

namespace InGame::Menu {

class ISpectrumVisualizer {
public:
    virtual ~ISpectrumVisualizer() = default;
    virtual void UpdateData() = 0;
};

class LineSpectrumVisualizer : public engine::Component, public ISpectrumVisualizer {
public:
    static constexpr std::size_t kBins = 64;

    engine::Ref<engine::ui::UiLineRenderer> line;
    engine::Ref<engine::AudioSource> asource;
    float multiplier = 800;
    std::vector<float> samples = std::vector<float>(kBins);
    std::vector<float> heights = std::vector<float>(kBins);

    // Shows or hides the line; a hidden line is neither drawn nor updated.
    void SetEnabled(bool enabled);
    bool isEnabled() const;
    void UpdateData() override;
};

}  // namespace InGame::Menu

class SpectrumVisualizer : public engine::Component {
public:
    static constexpr std::size_t kBins = 64;

    engine::Ref<engine::AudioSource> aSource;
    std::vector<engine::Ref<engine::ui::Image>> bars;
    engine::Ref<engine::ui::Graphic> bgVideo;  // the background picture it tints
    engine::Color defaultColor;
    float bgWhiteEffect = 0;
    bool isInited = false;
    std::vector<float> heights = std::vector<float>(kBins);
    std::vector<float> decrease = std::vector<float>(kBins);
    float multiplier = 800;
    float normalizePower = 300;
    float decreaseStart = 1;
    float decreaseMultiplier = 1.5f;
    float width = 10;

    // Builds the bars from the template (the first child) over the display's width.
    void Init();
    // Removes the bars and hides the template.
    void Stop();
    void Update() override;
    void AnimateBackground(float value);

private:
    engine::Routine BuildBars();
};

class MenuSpectrum : public engine::Component {
public:
    static constexpr std::size_t kBins = 64;
    static constexpr int kBars = 126;

    engine::Ref<engine::Transform> spectrum;  // the bars' parent; its first child is the bar copied
    engine::Ref<engine::Transform> video;     // the background that pulses with the bass
    engine::Ref<engine::AudioSource> source;  // the music it plays and reads
    bool useMenuMusic = false;
    bool useKickVideo = false;
    bool isPlaying = false;
    std::vector<float> spectrumData = std::vector<float>(kBins);
    std::vector<float> spectrumDecrease = std::vector<float>(kBins);

    void Start() override;
    void Update() override;
};
