/*
 * Builds the finish screen's object tree in code and leaves it hidden for FinishHandler to fill
 * and show. BuildFinishScreen makes the overlay with the results card, the leaderboard panel and
 * the row of buttons; BuildCard fills the card. The link to the handler is its public fields: the
 * parts it writes to later are stored there as they are made, so a part that is not stored stays
 * as built. Small components then refit the title, hide an empty coins chip and move the panels
 * when the phone turns. The buttons reach the manager through a Ref, so a click after it is gone
 * calls nothing on it.
 */
#include "gameplay/FinishScreen.h"
#include "maps/LoadingData.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Localization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ThemedControls.h"
#include "gameplay/FinishHandler.h"
#include "gameplay/GameInterface.h"
#include "gameplay/GameManager.h"
#include "gameplay/PlayDisplay.h"

namespace gameplay {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using engine::Localization;

namespace {

constexpr char32_t kCoin = 0xE263;  // "monetization_on"
constexpr float kPad = 44;
// The side of the square cover. The rows under it are placed from kPad + kCover, so a larger cover
// pushes them down: with 44 and 232 the difficulty starts at 310 and the score's caption at 384.
constexpr float kCover = 232;

// The two panels' anchors (minimum x, y, maximum x, y) by orientation.
constexpr Vector4 kCardLandscape(0.03f, 0.17f, 0.465f, 0.95f), kCardPortrait(0.04f, 0.565f, 0.96f, 0.965f);
// In landscape the board stands to the right of the card (0.48 after 0.465), in portrait below it
// (its top at 0.545 under 0.565). Both leave the bottom of the screen free for the buttons.
constexpr Vector4 kBoardLandscape(0.48f, 0.17f, 0.97f, 0.95f), kBoardPortrait(0.04f, 0.115f, 0.96f, 0.545f);

// Pins an object to a single point of its parent. Because both anchors are the same, the size
// delta is the size itself and does not follow the parent. Positions count upwards, so a negative
// y goes down from a top anchor.
RectTransform* Place(GameObject* o, Vector2 anchor, Vector2 pivot, Vector2 position, Vector2 size) {
    RectTransform* r = RectOf(o);
    r->SetAnchors(anchor, anchor);
    r->SetPivot(pivot);
    r->SetSizeDelta(size);
    r->SetAnchoredPosition(position);
    return r;
}

// A strip across the parent's width at `top` below its upper edge, inset by the padding.
RectTransform* Strip(GameObject* o, float top, float height, float left = kPad, float right = kPad) {
    RectTransform* r = RectOf(o);
    // Anchored to the parent's upper edge, so the width follows the parent and the height does
    // not. Offsets count upwards: top 32 with height 104 puts the upper edge at -32 and the lower
    // at -136.
    r->SetAnchors({0, 1}, {1, 1});
    r->SetPivot({0, 1});
    r->SetOffsetMin({left, -top - height});
    r->SetOffsetMax({-right, -top});
    return r;
}

Text* Label(const char* name, Transform* parent, const std::string& text, TextRole role, Color color,
            TextAnchor alignment = TextAnchor::MiddleLeft) {
    Text* t = controls::ThemedText(name, parent, text, role, color, alignment);
    // Keeps a label on one line; a text wider than its box runs past it instead of wrapping.
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    return t;
}

// A value under a small caption, with an icon before the value; returns the value text.
Text* Stat(const char* name, Transform* parent, char32_t icon, Color iconColor, const std::string& caption,
           float share = 1) {
    GameObject* o = CreateUiObject(name, parent);
    auto* element = o->AddComponent<LayoutElement>();
    // The shares divide the row's spare width. With the 0.8, 1.25, 1 and 1 used below they add up
    // to 4.05, so the accuracy gets about 31 percent.
    element->flexibleWidthValue = share;
    element->preferredHeightValue = 108;
    Text* title = Label("Caption", o->transform(), caption, TextRole::Small, kTextMuted);
    Strip(title->gameObject(), 0, 32, 0, 0);
    Text* mark = controls::Icon("Icon", o->transform(), icon, 40, iconColor);
    Place(mark->gameObject(), {0, 1}, {0, 1}, {0, -44}, {40, 56});
    // The dash stays until the handler writes the number.
    Text* value = Label("Value", o->transform(), "-", TextRole::Heading, kText);
    value->fontSize = 40;
    value->fontStyle = FontStyle::Bold;
    // Starts 50 in, which leaves a gap of 10 after the icon, and lies below the caption's 32.
    Strip(value->gameObject(), 40, 64, 50, 0);
    return value;
}

// Moves the results card with the phone; the leaderboard follows through FinishWrapper.
class FinishLayout : public OrientationLayout {
public:
    Ref<RectTransform> card, buttons;
    void OnResolutionChange(bool isVertical) override {
        Vector4 f = isVertical ? kCardPortrait : kCardLandscape;
        // x and y are the lower left anchor, z and w the upper right. The card's size delta is
        // zero, so it fills exactly this part of the overlay.
        if (card) card->SetAnchors({f.x, f.y}, {f.z, f.w});
        if (buttons) buttons->SetAnchoredPosition({0, isVertical ? 104.0f : 92.0f});
    }
};

// A track name in the title's size when it fits the line, smaller down to a floor when not, on two
// lines at the floor when even that is too long, and cut with "…" when two lines do not hold it.
class FitTitle : public Component {
public:
    Ref<Text> text;
    float largest = 64, smallest = 40;

    void LateUpdate() override {
        if (!text) return;
        float width = RectOf(text)->rect().width;
        // A width of zero means the layout has not run yet, so fitting waits for a later frame.
        // After that the work is repeated only when the text or the width has changed since the
        // last fit.
        if (width <= 0 || (text->text() == shown_ && width == fittedWidth_)) return;
        // A text other than the one left by the last fit was set from outside and becomes the new
        // source. When only the width changed the source is kept, so a name that was cut for a
        // narrow line can grow back after the phone is turned.
        if (text->text() != shown_) source_ = text->text();
        fittedWidth_ = width;
        Fit(width);
        shown_ = text->text();
    }

private:
    void Fit(float width) {
        // Begins again from the whole name at the largest size without wrapping, so that the width
        // measured next is that of one full line.
        text->SetText(source_);
        text->horizontalOverflow = HorizontalWrapMode::Overflow;
        text->fontSize = largest;
        float natural = text->preferredWidth();
        if (natural <= width) return;
        // Scales by the ratio of the widths and rounds down. In a line of 600, a name 800 wide at
        // size 64 gets 48; one 1200 wide would need 32 and is held at 40.
        text->fontSize = std::floor(std::max(smallest, largest * width / natural));
        if (text->preferredWidth() <= width) return;
        text->horizontalOverflow = HorizontalWrapMode::Wrap;
        std::string cut = source_;
        // Each round takes off one word, or one character when no space is left to cut at, so the
        // loop must end. The text is measured with its "…" on, so the mark itself cannot start a
        // third line.
        while (text->layout().lines.size() > 2 && !cut.empty()) {
            std::size_t space = cut.find_last_of(' ');
            // A space at the very start is no place to cut, as nothing would be left before it.
            if (space != std::string::npos && space > 0) {
                cut.resize(space);
            } else {
                // One long word: a whole UTF-8 character at a time.
                while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
                // The continuation bytes are gone by now, and this takes the first byte of the
                // character. For "é", stored as C3 A9, A9 goes in the loop above and C3 here; a
                // plain letter is a single byte and goes here alone.
                if (!cut.empty()) cut.pop_back();
            }
            text->SetText(cut + "…");
        }
    }

    std::string source_, shown_;
    // No laid-out width equals -1, so the first frame with a width fits the title.
    float fittedWidth_ = -1;
};

// The coins chip shows only once it has a number.
class CoinsChip : public Component {
public:
    Ref<GameObject> chip;
    Ref<Text> text;
    void LateUpdate() override {
        if (chip && text) chip->SetActive(!text->text().empty());
    }
};

void BuildCard(GameObject* card, GameManager* gm, FinishHandler* finish) {
    Transform* t = card->transform();

    // The cover in a frame, with the approved map's heart on its corner.
    Image* frame = controls::Surface("CoverFrame", t, {kCover + 8, kCover + 8}, kSurfaceHigh, kRadius);
    // The frame is 4 wider than the cover on each side and starts 4 outside the padding, so the
    // picture itself begins exactly at kPad.
    Place(frame->gameObject(), {0, 1}, {0, 1}, {kPad - 4, -kPad + 4}, {kCover + 8, kCover + 8});
    auto* cover = CreateUiObject("Cover", frame->transform())->AddComponent<RawImage>();
    RectOf(cover)->StretchToParent();
    RectOf(cover)->SetOffsetMin({4, 4});
    RectOf(cover)->SetOffsetMax({-4, -4});
    cover->raycastTarget = false;
    // Shown until HandleFinishUI puts the map's own cover here.
    cover->texture = gm->defaultTrackTexture;
    finish->coverImage = cover;
    Image* heart = controls::Surface("Heart", frame->transform(), {64, 64}, kAccentWarm, 32);
    // With its pivot in the middle, the badge is centred 8 inside the frame's upper right corner
    // and so hangs over the edge.
    Place(heart->gameObject(), {1, 1}, {0.5f, 0.5f}, {-8, -8}, {64, 64});
    RectOf(controls::Icon("Icon", heart->transform(), icons::kFavorite, 36, kText))->StretchToParent();
    heart->gameObject()->SetActive(false);
    finish->heartIcon = heart->gameObject();

    // Track, artist and mapper beside the cover; the grade in the corner.
    float left = kPad + kCover + 36;
    // The grade's disc is 164 wide and centred 124 from the card's edge, so it reaches 206
    // inwards. A margin of 224 keeps a fitted title clear of it.
    float right = kPad + 180;
    finish->nameText = Label("Name", t, "", TextRole::Title, kText, TextAnchor::LowerLeft);
    finish->nameText->fontStyle = FontStyle::Bold;
    finish->nameText->lineSpacing = 0.95f;
    // This height has to serve both outcomes of FitTitle, one line at up to 64 or two lines at 40.
    // The artist's line starts 4 below it.
    Strip(finish->nameText->gameObject(), kPad - 12, 104, left, right);
    finish->nameText->gameObject()->AddComponent<FitTitle>()->text = finish->nameText;
    finish->authorText = Label("Author", t, "", TextRole::Heading, kTextMuted);
    finish->authorText->fontSize = 42;
    finish->authorText->verticalOverflow = VerticalWrapMode::Truncate;
    Strip(finish->authorText->gameObject(), kPad + 96, 56, left, right);
    finish->creatorText = Label("Creator", t, "", TextRole::Caption, kTextFaint);
    Strip(finish->creatorText->gameObject(), kPad + 154, 44, left, right);

    GameObject* rank = CreateUiObject("Rank", t);
    Place(rank, {1, 1}, {0.5f, 0.5f}, {-kPad - 80, -kPad - 100}, {164, 164});
    Image* ring = controls::Surface("Ring", rank->transform(), {164, 164}, Hex(0xFFFFFF, 0.05f), 82);
    RectOf(ring)->StretchToParent();
    ring->raycastTarget = false;
    finish->rankText = Label("Text", rank->transform(), "", TextRole::Display, kText, TextAnchor::MiddleCenter);
    finish->rankText->fontSize = 112;
    finish->rankText->fontStyle = FontStyle::Bold;
    RectOf(finish->rankText)->StretchToParent();
    // The group lets the disc and its letter fade as one, and clicks pass through them.
    auto* rankGroup = rank->AddComponent<CanvasGroup>();
    rankGroup->blocksRaycasts = false;
    auto* rankAnimator = rank->AddComponent<UiAnimator>();
    Tween grow;
    grow.property = Tween::Property::Scale;
    // Both tweens start from fixed values, so the grade begins large and clear whatever state it
    // was left in. It is fully visible after 0.3 s and settles at its real size after 0.45 s.
    grow.fromCurrent = false;
    grow.from = Vector4(1.7f, 1.7f, 1, 0);
    grow.to = Vector4(1, 1, 1, 0);
    grow.duration = 0.45f;
    grow.ease = Ease::OutBack;
    Tween appear;
    appear.property = Tween::Property::Alpha;
    appear.fromCurrent = false;
    appear.from = Vector4(0, 0, 0, 0);
    appear.to = Vector4(1, 0, 0, 0);
    appear.duration = 0.3f;
    // The name has to match the one ShowGrade plays.
    rankAnimator->AddState(AnimationState{"Show", {grow, appear}, false});
    rank->SetActive(false);
    finish->rankAnimator = rankAnimator;
    // One colour per grade from SS down to D, in the order in which ShowGrade looks them up by
    // number.
    finish->gradeColors = {Hex(0xFFD54A), kWarning, kSuccess, kAccent, Hex(0xB08CFF), kDanger};

    // The difficulty with its ten stars.
    GameObject* difficulty = CreateUiObject("Difficulty", t);
    Strip(difficulty, kPad + kCover + 34, 52);
    finish->difficultyText = Label("Name", difficulty->transform(), "", TextRole::Body, kText);
    finish->difficultyText->fontStyle = FontStyle::Bold;
    Place(finish->difficultyText->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {400, 52});
    GameObject* stars = CreateUiObject("Stars", difficulty->transform());
    // Ten stars of 42 with nine gaps of 2 need 438, which fits the 440. The row starts at 0 and
    // UpdateDifficulty moves it behind the name once that text is known.
    Place(stars, {0, 0.5f}, {0, 0.5f}, {0, 0}, {440, 44});
    auto* starRow = stars->AddComponent<HorizontalLayoutGroup>();
    starRow->spacing = 2;
    starRow->childForceExpandWidth = false;
    starRow->childAlignment = TextAnchor::MiddleLeft;
    // The template for the stars. UpdateDifficulty copies the first child and clears away the
    // children not named "Item", so this one must keep both its place and its name.
    Text* star = controls::Icon("Item", stars->transform(), icons::kStar, 40, Color::white());
    star->gameObject()->AddComponent<LayoutElement>()->preferredWidthValue = 42;
    star->gameObject()->SetActive(false);
    finish->difficultyContent = stars->transform();

    // The score, big, under its caption.
    float scoreTop = kPad + kCover + 108;
    Text* caption = Label("ScoreCaption", t, Localization::Get("Game.Score"), TextRole::Small, kTextMuted);
    caption->fontStyle = FontStyle::Bold;
    Strip(caption->gameObject(), scoreTop, 32);
    finish->scoreText = Label("Score", t, "0.0", TextRole::Display, kText);
    finish->scoreText->fontStyle = FontStyle::Bold;
    // The box ends 150 below scoreTop, which leaves 16 before the row of stats at 166.
    Strip(finish->scoreText->gameObject(), scoreTop + 26, 124);

    // Misses, accuracy and the two speeds in a row.
    GameObject* stats = CreateUiObject("Stats", t);
    Strip(stats, scoreTop + 166, 108);
    auto* statRow = stats->AddComponent<HorizontalLayoutGroup>();
    statRow->spacing = kSpace3;
    statRow->childForceExpandHeight = false;
    // The row has to control the widths for the shares given to Stat to take effect.
    statRow->childControlWidth = true;
    statRow->childControlHeight = true;
    finish->missedText =
        Stat("Missed", stats->transform(), icons::kClose, kDanger, Localization::Get("Finish.Missed"), 0.8f);
    finish->accuracyText = Stat("Accuracy", stats->transform(), icons::kCheckCircle, kSuccess,
                                Localization::Get("Finish.Accuracy"), 1.25f);
    finish->cubesSpeedText =
        Stat("CubesSpeed", stats->transform(), icons::kFastForward, kAccent, Localization::Get("Finish.CubesSpeed"));
    finish->musicSpeedText =
        Stat("MusicSpeed", stats->transform(), icons::kMusicNote, kAccent, Localization::Get("Finish.MusicSpeed"));

    // What the server gave: points and coins, with the upload and a new record.
    GameObject* earned = CreateUiObject("Earned", t);
    Strip(earned, scoreTop + 300, 60);
    auto* earnedRow = earned->AddComponent<HorizontalLayoutGroup>();
    earnedRow->spacing = kSpace4;
    // Nothing is stretched, so the chips and texts stand side by side from the left at their own
    // widths.
    earnedRow->childForceExpandWidth = false;
    earnedRow->childControlWidth = true;
    earnedRow->childAlignment = TextAnchor::MiddleLeft;
    // Makes a chip with its icon and returns it for the caller to add a number and a unit, which
    // line up in the order they are created. The fitter widens the chip to its contents, so the
    // 200 is only a starting width.
    auto chip = [&](const char* name, char32_t icon, Color color) {
        Image* background = controls::Surface(name, earned->transform(), {200, 60}, Hex(0xFFFFFF, 0.06f), 30);
        background->raycastTarget = false;
        auto* row = background->gameObject()->AddComponent<HorizontalLayoutGroup>();
        row->padding = Padding{kSpace3, kSpace3, 0, 0};
        row->spacing = kSpace1;
        row->childAlignment = TextAnchor::MiddleLeft;
        row->childForceExpandWidth = false;
        row->childControlWidth = true;
        auto* fit = background->gameObject()->AddComponent<ContentSizeFitter>();
        fit->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
        background->gameObject()->AddComponent<LayoutElement>()->preferredHeightValue = 60;
        Text* mark = controls::Icon("Icon", background->transform(), icon, 36, color);
        mark->gameObject()->AddComponent<LayoutElement>()->preferredWidthValue = 40;
        return background->gameObject();
    };
    GameObject* points = chip("RP", icons::kLeaderboard, kAccent);
    finish->RPText = Label("Text", points->transform(), "", TextRole::Body, kText);
    finish->RPText->fontStyle = FontStyle::Bold;
    // The unit is a label of its own, so the handler writes nothing but the number.
    Label("Unit", points->transform(), "RP", TextRole::Caption, kTextMuted);
    points->SetActive(false);
    // The handler switches the whole chip, so the number, the icon and the unit appear and go
    // together.
    finish->RPTextsContainer = points;
    GameObject* coins = chip("Coins", kCoin, kWarning);
    finish->coinsText = Label("Text", coins->transform(), "", TextRole::Body, kText);
    finish->coinsText->fontStyle = FontStyle::Bold;
    Label("Unit", coins->transform(), Localization::Get("Finish.Coins"), TextRole::Caption, kTextMuted);
    finish->uploadingText =
        Label("Uploading", earned->transform(), Localization::Get("Finish.Uploading"), TextRole::Caption, kTextMuted);
    finish->uploadingText->gameObject()->SetActive(false);
    finish->recordText =
        Label("Record", earned->transform(), Localization::Get("Finish.NewRecord"), TextRole::Body, kWarning);
    finish->recordText->fontStyle = FontStyle::Bold;
    finish->recordText->gameObject()->SetActive(false);
    // Sits on the card and not on the chip, because a component on a hidden chip would get no more
    // frames and could not show it again. It also hides the chip at first, while the text is still
    // empty.
    auto* coinsChip = card->AddComponent<CoinsChip>();
    coinsChip->chip = coins;
    coinsChip->text = finish->coinsText;
}

}  // namespace

// Paints the picture pixel by pixel from back to front: a darkened diagonal gradient, then the
// disc, the label and the hole, each blended over what is already there.
std::shared_ptr<Texture> DefaultCover() {
    constexpr int size = 256;
    auto texture = std::make_shared<Texture>(size, size);
    std::vector<Color32> pixels(size * size);
    // A record on the two saber colours: grooves, a label in the accent and its hole.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Runs from 0 in one corner to 1 in the opposite one: x + y reaches 510, and so does 2
            // × 256 - 2.
            float u = static_cast<float>(x + y) / (2 * size - 2);
            Color ground = Color::Lerp(kRightSaber, kLeftSaber, u);
            Color c(ground.r * 0.35f, ground.g * 0.35f, ground.b * 0.35f, 1);
            // Measured from the pixel's centre and in widths of the picture, so the record sits
            // exactly in the middle and its radii do not depend on the size.
            float dx = (x + 0.5f) / size - 0.5f, dy = (y + 0.5f) / size - 0.5f;
            float r = std::sqrt(dx * dx + dy * dy);
            if (r < 0.42f) {
                // One wave of the sine spans about 0.024 of the width, some 6 pixels, which gives
                // about 17 rings out to the rim.
                float groove = 0.5f + 0.5f * std::sin(r * 260);
                float shade = 0.07f + 0.05f * groove;
                // The distance inside the rim in pixels, held to 0 to 1: half a pixel inside
                // blends by 0.5, a whole pixel or more covers fully. This softens the edge, which
                // would otherwise look jagged; the label and the hole do the same.
                float edge = Mathf::Clamp01((0.42f - r) * size);
                c = Color::Lerp(c, Color(shade, shade, shade + 0.02f, 1), edge);
            }
            if (r < 0.14f) c = Color::Lerp(c, kAccent, Mathf::Clamp01((0.14f - r) * size));
            if (r < 0.025f) c = Color::Lerp(c, kBackground, Mathf::Clamp01((0.025f - r) * size));
            pixels[static_cast<std::size_t>(y * size + x)] = Color32(c);
        }
    texture->SetPixels(std::move(pixels));
    texture->Apply();
    return texture;
}

void BuildFinishScreen(GameManager* gm, FinishHandler* finish) {
    Canvas* canvas = controls::ScreenCanvas("Finish canvas", 20);
    Ref<GameManager> ref(gm);

    GameObject* overlay = CreateUiObject("FinishOverlay", canvas->transform());
    RectOf(overlay)->StretchToParent();
    // Dark enough to read on, light enough for the fireworks behind it.
    overlay->AddComponent<Image>()->color = Hex(0x05070E, 0.86f);
    finish->finishOverlay = overlay;

    Image* card = controls::Surface("Results", overlay->transform(), {}, kSurface, kRadiusLarge);
    // With no size of its own the card is exactly as large as the anchors FinishLayout gives it.
    // The board below is treated the same way for its wrapper.
    RectOf(card)->SetSizeDelta({0, 0});
    BuildCard(card->gameObject(), gm, finish);

    Image* board = controls::Surface("Leaderboard", overlay->transform(), {}, kSurface, kRadiusLarge);
    RectOf(board)->SetSizeDelta({0, 0});
    GameObject* header = CreateUiObject("Header", board->transform());
    Strip(header, kPad - 8, 64);
    Text* boardIcon = controls::Icon("Icon", header->transform(), icons::kLeaderboard, 48, kAccent);
    Place(boardIcon->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {56, 56});
    Text* boardTitle =
        Label("Title", header->transform(), Localization::Get("Finish.Leaderboard"), TextRole::Heading, kText);
    boardTitle->fontStyle = FontStyle::Bold;
    Strip(boardTitle->gameObject(), 0, 64, 72, 0);
    Button* logIn = controls::ThemedButton("LogIn", header->transform(), Localization::Get("SignIn.LogIn"),
                                           controls::ButtonKind::Primary, icons::kPerson, {280, 72});
    Place(logIn->gameObject(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {280, 72});
    logIn->onClick.AddListener([ref] {
        // Set before Exit, so that the request is already there when the scene is left.
        LoadingData::openSignIn = true;
        if (ref) ref->Exit();
    });
    // SetStatus shows it for the "NotLoggedIn" status.
    logIn->gameObject()->SetActive(false);
    finish->logInBtn = logIn->gameObject();
    GameObject* body = CreateUiObject("Body", board->transform());
    RectTransform* bodyRect = RectOf(body);
    bodyRect->StretchToParent();
    bodyRect->SetOffsetMin({kPad - 12, kPad - 12});
    // The header ends 100 below the panel's upper edge (36 + 64), so an inset of 116 leaves 16
    // between it and the list.
    bodyRect->SetOffsetMax({-kPad + 12, -(kPad + 72)});
    finish->leaderboardContent = body->transform();
    // Without an installed builder this is an empty board; the handler tests it before it sets a
    // status or loads.
    finish->leaderboard = InGame::Game::FinishBoard::Build(body->transform());

    // The layouts live on the canvas, which is active from the start, so the screen is laid out
    // before it first shows.
    auto* wrapper = canvas->gameObject()->AddComponent<InGame::UI::Game::FinishWrapper>();
    wrapper->leaderboard = RectOf(board);
    wrapper->leaderboardHorizontal = kBoardLandscape;
    wrapper->leaderboardVertical = kBoardPortrait;

    // Restart, exit, the editor for a map under review, and the rating.
    GameObject* buttons = CreateUiObject("Buttons", overlay->transform());
    // The width starts at zero and the fitter below takes it from the buttons. The pivot in the
    // middle lets the row grow evenly to both sides, so it stays centred whichever buttons are
    // shown.
    RectTransform* row = Place(buttons, {0.5f, 0}, {0.5f, 0.5f}, {0, 92}, {0, 120});
    auto* layout = buttons->AddComponent<HorizontalLayoutGroup>();
    layout->spacing = kSpace3;
    layout->childAlignment = TextAnchor::MiddleCenter;
    layout->childForceExpandWidth = false;
    layout->childForceExpandHeight = false;
    // The buttons keep the size they were made with, and the row only places them.
    layout->childControlWidth = false;
    layout->childControlHeight = false;
    buttons->AddComponent<ContentSizeFitter>()->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    auto button = [&](const char* name, const std::string& label, controls::ButtonKind kind, char32_t icon,
                      std::function<void()> click) {
        Button* b = controls::ThemedButton(name, buttons->transform(), label, kind, icon, {340, kButtonHeight});
        // Relies on ThemedButton having given the button a LayoutElement.
        auto* element = b->gameObject()->GetComponent<LayoutElement>();
        element->preferredWidthValue = 340;
        b->onClick.AddListener(std::move(click));
        return b;
    };
    button("Restart", Localization::Get("Game.Restart"), controls::ButtonKind::Secondary, icons::kReplay, [ref] {
        if (ref) ref->Restart();
    });
    button("Exit", Localization::Get("Game.Exit"), controls::ButtonKind::Primary, icons::kHome, [ref] {
        if (ref) ref->Exit();
    });
    Button* editor =
        button("GoToEditor", Localization::Get("Finish.Editor"), controls::ButtonKind::Ghost, icons::kTune, [ref] {
            if (ref) ref->GoToEditor();
        });
    // HandleFinishUI shows it for a moderation play only.
    editor->gameObject()->SetActive(false);
    finish->goToEditorBtn = editor->gameObject();
    // Both rating buttons share this handler and pass themselves on, so the manager can tell which
    // one was pressed.
    auto rate = [ref](GameObject* b) {
        if (ref) ref->OnRateTrackBtnClicked(b);
    };
    finish->likeBtn = RateButton("LikeBtn", buttons->transform(), icons::kThumbUp, rate);
    finish->dislikeBtn = RateButton("DislikeBtn", buttons->transform(), icons::kThumbDown, rate);

    auto* finishLayout = canvas->gameObject()->AddComponent<FinishLayout>();
    finishLayout->card = RectOf(card);
    finishLayout->buttons = row;
    // Only the overlay is hidden, not the canvas with its layout components. HandleFinishUI shows
    // it through finishOverlay.
    overlay->SetActive(false);
}

}  // namespace gameplay
