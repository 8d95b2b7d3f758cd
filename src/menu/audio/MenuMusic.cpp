#include "menu/audio/MenuMusic.h"

#include <functional>
#include <memory>

#include "engine/audio/AudioDecoder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ThemedControls.h"
#include "menu/Anchoring.h"
#include "platform/files/Files.h"

namespace menu {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;

namespace {

struct ThemeFile {
    const char* path;
    const char* title;
};
// The free music that set-up installs; never part of the repository.
constexpr ThemeFile kThemes[] = {
    {"/usr/share/games/frozen-bubble/snd/introzik.ogg", "Frozen Bubble - Intro"},
    {"/usr/share/games/frozen-bubble/snd/frozen-mainzik-1p.ogg", "Frozen Bubble - Main theme"},
};

// The theme decodes once per process; every later menu visit takes the clip at once.
struct ThemeCache {
    AudioClipPtr clip;
    std::unique_ptr<AsyncAudioClipLoad> load;
    std::string title;
    bool unavailable = false;
};

ThemeCache& Theme() {
    static ThemeCache cache;
    return cache;
}

void ResetTheme() { Theme() = ThemeCache{}; }

const StaticServices::Registration registration("menu theme", StaticServices::Stage::Game, &ResetTheme);

// Gives the theme to a music source that has no song of its own when its scene starts.
class MenuThemeLoader : public Component {
public:
    Ref<AudioSource> target;
    std::function<void(AudioClipPtr)> onLoaded;

    void Start() override {
        if (!target || target->clip()) {
            onLoaded = nullptr;
            return;
        }
        ThemeCache& theme = Theme();
        if (theme.clip) {
            if (onLoaded) onLoaded(theme.clip);
            return;
        }
        if (theme.load || theme.unavailable) return;
        std::string path = MenuThemePath();
        if (path.empty()) {
            theme.unavailable = true;
            return;
        }
        for (const ThemeFile& file : kThemes)
            if (path == file.path) theme.title = file.title;
        theme.load = std::make_unique<AsyncAudioClipLoad>(path);
    }

    void Update() override {
        ThemeCache& theme = Theme();
        if (!onLoaded || !theme.load || !theme.load->isDone()) return;
        theme.clip = theme.load->clip();
        if (theme.clip) {
            theme.clip->setName(theme.title);
        } else {
            Log::Warning("menu", "The menu theme cannot be played: " + theme.load->error());
            theme.unavailable = true;
        }
        theme.load.reset();
        if (theme.clip && onLoaded) onLoaded(theme.clip);
    }
};

}  // namespace

std::string MenuThemePath() {
    for (const ThemeFile& file : kThemes)
        if (platform::files::Exists(file.path)) return file.path;
    Log::Warning("menu", std::string("No menu theme: ") + kThemes[0].path +
                             " is not installed (scripts/setup installs frozen-bubble-data)");
    return {};
}

MenuMusicParts AddMenuMusic(Transform* canvas, AudioSource* music) {
    MenuMusicParts parts;
    GameObject* root = CreateUiObject("MenuMusic", canvas);
    Anchored(root, {0, 0}, {1, 0}, {0, 0}, {0, kMenuMusicHeight});

    // The line's heights are in heights of its rectangle; at the default volume the loudest bins
    // of a song reach about three of them, the top of the music's strip.
    GameObject* lineObject = CreateUiObject("Spectrum", root->transform());
    Anchored(lineObject, {0, 0}, {1, 0}, {0, 0}, {0, kMenuMusicHeight / 3});
    auto* line = lineObject->AddComponent<UiLineRenderer>();
    line->lineThickness = 4;
    line->color = Color(kAccent.r, kAccent.g, kAccent.b, 0.85f);
    line->SetEnabled(false);
    parts.line = lineObject->AddComponent<InGame::Menu::LineSpectrumVisualizer>();
    parts.line->line = line;
    parts.line->asource = music;

    parts.title = controls::ThemedText("AudioText", root->transform(), "", TextRole::Caption, kTextMuted,
                                       TextAnchor::MiddleCenter);
    parts.title->horizontalOverflow = HorizontalWrapMode::Overflow;
    // In the valley the high bins leave in the middle of the line.
    Anchored(parts.title->gameObject(), {0.25f, 0}, {0.75f, 0}, {0, kSpace3}, {0, kSpace3 + 60});

    parts.audio = root->AddComponent<MenuAudioManager>();
    parts.audio->asource = music;
    parts.audio->spectrum = parts.line;
    parts.audio->audioText = parts.title;
    music->setLoop(true);
    auto* loader = root->AddComponent<MenuThemeLoader>();
    loader->target = music;
    loader->onLoaded = [audio = Ref<MenuAudioManager>(parts.audio)](AudioClipPtr clip) {
        if (audio) audio->SetThemeSong(std::move(clip));
    };
    return parts;
}

SpectrumVisualizer* AddSpectrumBars(Transform* parent, AudioSource* source, Graphic* background) {
    GameObject* root = CreateUiObject("SpectrumBars", parent);
    Anchored(root, {0, 0}, {1, 0}, {kSpace6, 120}, {-kSpace6, 120 + 400});
    auto* bars = root->AddComponent<SpectrumVisualizer>();
    GameObject* bar = CreateUiObject("Bar", root->transform());
    RectTransform* r = RectOf(bar);
    r->SetAnchors({0, 0}, {0, 0});
    r->SetPivot({0, 0});
    auto* image = bar->AddComponent<Image>();
    Round(image, 7);
    image->color = Color(kAccent.r, kAccent.g, kAccent.b, 0.75f);
    image->raycastTarget = false;
    bar->SetActive(false);
    bars->aSource = source;
    bars->bgVideo = background;
    if (background) bars->defaultColor = background->color;
    // The menu music plays at a fifth of its volume setting and less, so the bars read faint
    // magnitudes: these gains give a loud song bars of a few hundred units.
    bars->multiplier = 60000;
    bars->normalizePower = 20000;
    bars->decreaseStart = 1;
    bars->decreaseMultiplier = 1.5f;
    bars->bgWhiteEffect = 3e-5f;
    bars->width = 14;
    return bars;
}

MenuSpectrum* AddMenuSpectrum(Transform* parent, Transform* background) {
    GameObject* root = CreateUiObject("MenuSpectrum", parent);
    Anchored(root, {0, 0}, {1, 1}, {kSpace4, 0}, {-kSpace4, 0});
    // The bars' heights follow a fixed gain; the strip's scale makes a loud song fill its room.
    root->transform()->SetLocalScale(Vector3(1, 2, 1));
    auto* row = root->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 3;
    row->childAlignment = TextAnchor::MiddleCenter;
    row->childControlHeight = false;
    row->childForceExpandHeight = false;
    GameObject* bar = CreateUiObject("Bar", root->transform());
    RectOf(bar)->SetSizeDelta({10, 4});
    auto* image = bar->AddComponent<Image>();
    image->color = Color(kLeftSaber.r, kLeftSaber.g, kLeftSaber.b, 0.8f);
    image->raycastTarget = false;
    bar->SetActive(false);
    auto* display = root->AddComponent<MenuSpectrum>();
    display->spectrum = root->transform();
    display->video = background;
    display->source = root->AddComponent<AudioSource>();
    display->source->setLoop(true);
    display->source->setVolume(1);
    auto* loader = root->AddComponent<MenuThemeLoader>();
    loader->target = display->source;
    loader->onLoaded = [display = Ref<MenuSpectrum>(display)](AudioClipPtr clip) {
        if (!display || !display->source) return;
        display->source->setClip(std::move(clip));
        if (display->isPlaying) display->source->Play();
    };
    return display;
}

}  // namespace menu
