/*
 * Draws short demonstration clips as functions of time and steps through them like a film. Each
 * factory near the end lists its beats as Shot records, and MakeClip turns them into a Scenery,
 * which creates its interface pieces once, in its constructor. The clip's pose function keeps that
 * Scenery alive and works out positions, scales and visibility from the time alone, so a clip can
 * restart at any moment without a reset. The player owns the clock: Play and Update set or advance
 * it, then call the pose function of the shown clip.
 */
#include "gameplay/tutorial/InstructionVideo.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LineRenderer.h"
#include "engine/ui/Theme.h"
#include "engine/ui/ThemedControls.h"
#include "maps/SSytem.h"

namespace InGame::Game::Tutorial {

using namespace engine;
using namespace engine::ui;

void InstructionVideoPlayer::Play() {
    if (!clip) return;
    // The comparison has to come before ShowOnly, which overwrites shown_. A second Play on the
    // running clip keeps its time, while a new clip or one that was stopped starts from 0.
    if (clip != shown_ || !playing_) time_ = 0;
    ShowOnly(clip);
    playing_ = true;
    Pose();
}

void InstructionVideoPlayer::Stop() { playing_ = false; }

void InstructionVideoPlayer::Update() {
    if (!playing_ || !shown_) return;
    // The clock halts at the clip's length and the last picture stays up. playing_ remains true
    // there, so a caller that waits for the end must count the time itself, and must call Stop
    // before Play can start the same clip again.
    time_ = std::min(time_ + Time::unscaledDeltaTime(), shown_->length);
    Pose();
}

// Expects a clip that is not null, which Play checks first. The old root is hidden only when the
// clip changes, so going on with the same clip does not switch its pieces off and on.
void InstructionVideoPlayer::ShowOnly(const ClipPtr& shown) {
    if (shown_ && shown_ != shown && shown_->root) shown_->root->SetActive(false);
    shown_ = shown;
    if (shown_->root) shown_->root->SetActive(true);
}

void InstructionVideoPlayer::Pose() {
    if (shown_ && shown_->pose) shown_->pose(static_cast<float>(time_));
}

namespace {

namespace icon {
constexpr char32_t kArrowDown = 0xE5DB, kArrowUp = 0xE5D8, kArrowLeft = 0xE5C4, kArrowRight = 0xE5C8, kDot = 0xE061,
                   kTouch = 0xE913;
}

// Seconds a beat needs from the far end of the lanes to the cut line.
constexpr float kApproach = 1.1f;
// A neutral cube, for either saber.
constexpr Color kNeutralCube = theme::Hex(0xC7CEE8);
constexpr Color kBombBody = theme::Hex(0x17171F);
constexpr Color kBombGlow = theme::Hex(0xFF6A3D);
constexpr Color kLineColor = theme::Hex(0x7FB8FF);

enum class Kind { Cube, Bomb, Line };

// One beat of a clip. The same record drives both the beat's pieces and the finger that answers
// it, so the two stay in time without knowing of each other.
struct Shot {
    Kind kind = Kind::Cube;
    int lane = 0;  // 0..3 from the left
    float at = 0;  // when it reaches the cut line
    Color body = kNeutralCube;
    // Used by cubes only; kDot is drawn smaller than the arrows.
    char32_t glyph = 0;
    Vector2 cut;     // the swipe through a cube (screen up is +y); zero leaves it alone
    // PoseFinger matches this against its side, so a value other than -1 or 1 would leave the beat
    // without a finger.
    int hand = -1;   // -1 the left finger, 1 the right one
    float hold = 0;  // how long a line is held
};

// The player's own saber colours (chosen in the shop), so the clips show the cubes as the game does.
Color SaberColor(int hand) {
    Color c = hand < 0 ? SSytem::leftColor() : SSytem::rightColor();
    // Forces full opacity whatever the stored colour holds; the finger ring then sets an alpha of
    // its own.
    c.a = 1;
    return c;
}

// Eases in and out between 0 and 1. The clamp lets callers pass times outside their window: before
// it the result is 0, after it 1. A quarter of the way in gives 0.0625 * 2.5, about 0.16.
float Smooth(float t) {
    t = Mathf::Clamp01(t);
    return t * t * (3 - 2 * t);
}

// A zero vector comes back unchanged instead of being divided by zero, so a cube without a swipe
// gets no direction.
Vector2 Normalised(Vector2 v) {
    float l = std::sqrt(v.x * v.x + v.y * v.y);
    return l > 0 ? v / l : v;
}

Image* Disc(const char* name, Transform* parent, float diameter, Color color) {
    auto* image = CreateUiObject(name, parent)->AddComponent<Image>();
    image->sprite = shapes::Disc();
    image->color = color;
    image->raycastTarget = false;
    RectOf(image)->SetSizeDelta({diameter, diameter});
    return image;
}

Image* GlowImage(const char* name, Transform* parent, float diameter, Color color) {
    // Only the sprite differs from a disc; the size, the colour and the switched-off raycast carry
    // over.
    Image* image = Disc(name, parent, diameter, color);
    image->sprite = shapes::Glow();
    return image;
}

UiLineRenderer* Line(const char* name, Transform* parent, float thickness, Color color) {
    GameObject* o = CreateUiObject(name, parent);
    // The points are fractions of the line's own rectangle, so it has to fill the parent for
    // Relative to match the screen.
    RectOf(o)->StretchToParent();
    auto* line = o->AddComponent<UiLineRenderer>();
    line->lineThickness = thickness;
    line->color = color;
    return line;
}

void Place(Component* c, Vector2 position, float scale = 1) {
    RectTransform* r = RectOf(c);
    r->SetAnchoredPosition(position);
    r->SetLocalScale(Vector3(scale, scale, 1));
}

void SetAlpha(Graphic* g, float alpha) {
    Color c = g->color;
    c.a = alpha;
    g->color = c;
}

// The lanes in perspective on the clip's screen, the beats coming down them and the two fingers.
class Scenery {
public:
    Scenery(Transform* parent, Vector2 size, std::vector<Shot> shots) : size_(size), shots_(std::move(shots)) {
        root = CreateUiObject("Clip", parent);
        RectOf(root)->StretchToParent();
        // The measurements come first because the builders below read them. On an 800 by 450
        // screen the lane gap is min(120, 121.5) = 120, a cube is 103.2 wide, the vanishing point
        // is at y = 153 and the cut line at y = -72.
        vanish_ = Vector2(0, size.y * 0.34f);
        cutY_ = -size.y * 0.16f;
        laneGap_ = std::min(size.x * 0.15f, size.y * 0.27f);
        cubeSize_ = laneGap_ * 0.86f;
        BuildFloor();
        // beats_ runs parallel to shots_, and fingers_ holds the left finger first; Pose pairs
        // them by index, so neither order may change.
        for (const Shot& s : shots_) beats_.push_back(BuildBeat(s));
        for (int side : {-1, 1}) fingers_.push_back(BuildFinger(side));
    }

    GameObject* root;

    void Pose(float t) {
        for (std::size_t i = 0; i < shots_.size(); ++i) PoseBeat(shots_[i], beats_[i], t);
        for (std::size_t i = 0; i < fingers_.size(); ++i) PoseFinger(fingers_[i], i == 0 ? -1 : 1, t);
    }

private:
    // The pieces of one beat. The group, body and flash exist for each kind; the glyph, halves and
    // trail are set for cubes only, the tail and holdGlow for lines only. PoseBeat must check the
    // kind before it touches these.
    struct BeatPieces {
        CanvasGroup* group = nullptr;
        RectTransform* body = nullptr;  // the whole cube, bomb or line head
        Text* glyph = nullptr;
        Image* halves[2] = {nullptr, nullptr};
        Image* flash = nullptr;
        UiLineRenderer* trail = nullptr;  // the saber's swipe
        UiLineRenderer* tail = nullptr;   // a line's body
        Image* holdGlow = nullptr;
    };
    struct Finger {
        RectTransform* root = nullptr;
        Image* ring = nullptr;
    };

    // Lanes 0 to 3 have their centres at -1.5, -0.5, 0.5 and 1.5 gaps. Fractions are allowed: 0.5
    // is the border between the two left lanes, where the left finger rests.
    float LaneX(float lane) const { return (lane - 1.5f) * laneGap_; }
    // Where a beat of this lane stands at progress p (0 at the far end, 1 on the cut line, more
    // beyond it), and how large it looks.
    Vector2 At(float lane, float p) const {
        // Squaring makes a beat creep at the far end and rush at the near one: halfway in time it
        // has covered a quarter of the path. A negative p would square to a positive value and
        // show the beat on its path too early, so callers hide it or clamp p first.
        float e = p * p;
        return Vector2(Mathf::LerpUnclamped(vanish_.x, LaneX(lane), e), Mathf::LerpUnclamped(vanish_.y, cutY_, e));
    }
    // Uses the same square as At, so size and position grow together: 0.12 at the far end, 0.34 at
    // p = 0.5 and 1 on the cut line. Unclamped, because missed beats keep growing past it.
    static float ScaleAt(float p) { return Mathf::LerpUnclamped(0.12f, 1.0f, p * p); }
    // A beat due at 1.4 s has progress 0 at 0.3 s and 1 at 1.4 s; earlier than that the value is
    // negative, and after the cut it exceeds 1.
    static float Progress(float at, float t) { return 1 - (at - t) / kApproach; }
    // A point of the screen in the trail's relative coordinates.
    Vector2 Relative(Vector2 p) const { return Vector2(p.x / size_.x + 0.5f, p.y / size_.y + 0.5f); }

    void BuildFloor() {
        Image* horizon = GlowImage("Horizon", root->transform(), size_.x * 0.9f, Color(0.24f, 0.45f, 1, 0.22f));
        RectOf(horizon)->SetSizeDelta({size_.x * 0.9f, size_.y * 0.5f});
        Place(horizon, vanish_);
        float bottom = -size_.y / 2;
        for (int b = 0; b <= 4; ++b) {
            float x = (b - 2) * laneGap_;
            // Extends the border from the vanishing point through x on the cut line down to the
            // screen's bottom edge, by similar triangles. On an 800 by 450 screen the factor is
            // 378 / 225 = 1.68, so a border at 120 ends at 201.6. This holds because vanish_.x is
            // 0.
            float atBottom = x * (vanish_.y - bottom) / (vanish_.y - cutY_);
            UiLineRenderer* lane = Line("Lane", root->transform(), b == 0 || b == 4 ? 3.0f : 2.0f,
                                        Color(0.62f, 0.7f, 1, b == 0 || b == 4 ? 0.32f : 0.16f));
            lane->points = {Relative(vanish_), Relative({atBottom, bottom})};
        }
        UiLineRenderer* cutLine = Line("CutLine", root->transform(), 3, Color(0.24f, 0.65f, 1, 0.4f));
        float half = 2 * laneGap_ + laneGap_ * 0.3f;
        // Lies 0.55 of a cube below the beats' centres, just under the lower edge of a full-size
        // cube, and reaches 0.3 of a lane beyond the outer borders.
        cutLine->points = {Relative({-half, cutY_ - cubeSize_ * 0.55f}), Relative({half, cutY_ - cubeSize_ * 0.55f})};
    }

    BeatPieces BuildBeat(const Shot& s) {
        BeatPieces b;
        GameObject* o = CreateUiObject("Beat", root->transform());
        RectOf(o)->StretchToParent();
        // One group over all the pieces of the beat lets PoseBeat fade them with a single alpha.
        // It also scales the flash, the trail and the halves.
        b.group = o->AddComponent<CanvasGroup>();
        b.group->blocksRaycasts = false;
        Transform* t = o->transform();
        if (s.kind == Kind::Line) {
            b.tail = Line("Tail", t, cubeSize_ * 0.22f, Color(kLineColor.r, kLineColor.g, kLineColor.b, 0.75f));
            b.holdGlow =
                GlowImage("HoldGlow", t, cubeSize_ * 1.8f, Color(kLineColor.r, kLineColor.g, kLineColor.b, 0.7f));
            b.body = RectOf(Disc("Head", t, cubeSize_ * 0.55f, theme::Hex(0xE3F0FF)));
        } else if (s.kind == Kind::Bomb) {
            GameObject* bomb = CreateUiObject("Bomb", t);
            RectOf(bomb)->SetSizeDelta({cubeSize_, cubeSize_});
            GlowImage("Glow", bomb->transform(), cubeSize_ * 1.5f, Color(kBombGlow.r, kBombGlow.g, kBombGlow.b, 0.55f));
            Disc("Body", bomb->transform(), cubeSize_ * 0.78f, kBombBody);
            Image* spark = Disc("Spark", bomb->transform(), cubeSize_ * 0.16f, kBombGlow);
            RectOf(spark)->SetAnchoredPosition({cubeSize_ * 0.22f, cubeSize_ * 0.3f});
            b.body = RectOf(bomb);
        } else {
            Image* cube = controls::Surface("Cube", t, {cubeSize_, cubeSize_}, s.body, cubeSize_ * 0.18f);
            cube->raycastTarget = false;
            Color ink = controls::InkOn(s.body);
            b.glyph = controls::Icon("Glyph", cube->transform(), s.glyph,
                                     cubeSize_ * (s.glyph == icon::kDot ? 0.4f : 0.72f), ink);
            RectOf(b.glyph)->StretchToParent();
            b.body = RectOf(cube);
            // A mostly vertical swipe leaves a left and a right half, a mostly horizontal one an
            // upper and a lower half; a perfect diagonal such as (0.7, -0.7) counts as vertical.
            // PoseBeat repeats this test and must agree with it, or the halves would part along
            // the wrong axis.
            bool sideBySide = std::abs(s.cut.y) >= std::abs(s.cut.x);
            Vector2 half = sideBySide ? Vector2(cubeSize_ * 0.48f, cubeSize_) : Vector2(cubeSize_, cubeSize_ * 0.48f);
            for (Image*& h : b.halves) {
                h = controls::Surface("Half", t, half, s.body, cubeSize_ * 0.14f);
                h->raycastTarget = false;
                h->gameObject()->SetActive(false);
            }
            Color trail = SaberColor(s.hand);
            b.trail = Line("Trail", t, 10, trail);
            b.trail->gameObject()->SetActive(false);
        }
        b.flash = GlowImage("Flash", t, cubeSize_ * 2.2f, Color(1, 0.95f, 0.8f, 0));
        return b;
    }

    Finger BuildFinger(int side) {
        Finger f;
        GameObject* o = CreateUiObject(side < 0 ? "LeftFinger" : "RightFinger", root->transform());
        f.root = RectOf(o);
        f.root->SetSizeDelta({cubeSize_, cubeSize_});
        Color saber = SaberColor(side);
        f.ring = Disc("Ring", o->transform(), cubeSize_ * 0.42f, Color(saber.r, saber.g, saber.b, 0.35f));
        // The icon's fingertip on the point it touches.
        Text* hand = controls::Icon("Hand", o->transform(), icon::kTouch, cubeSize_ * 0.8f, theme::kText);
        RectOf(hand)->SetAnchoredPosition({cubeSize_ * 0.1f, -cubeSize_ * 0.3f});
        return f;
    }

    void PoseBeat(const Shot& s, BeatPieces& b, float t) {
        float p = Progress(s.at, t);
        bool cut = s.kind == Kind::Cube && (s.cut.x != 0 || s.cut.y != 0);
        float after = t - s.at;
        float end = s.kind == Kind::Line ? s.hold : 0;
        // Shown from the far end until it is cut, held to its end, or has passed the cut line.
        float alpha = Mathf::Clamp01(p / 0.15f);
        // Bombs and cubes nobody swipes fade out from progress 1.12 to 1.37, about 0.13 to 0.41 s
        // after their time. Swiped cubes and lines are left out because their halves, trail and
        // flash share this group and would fade with it.
        if (!cut && s.kind != Kind::Line) alpha *= 1 - Mathf::Clamp01((p - 1.12f) / 0.25f);
        b.group->alpha = p < 0 ? 0 : alpha;
        // A swiped cube vanishes at its exact time, when the halves take over, and a line's head
        // when its hold is over. Other beats stay active and are hidden by the fade above.
        bool whole = p >= 0 && (!cut || after < 0) && !(s.kind == Kind::Line && after > end);
        b.body->gameObject()->SetActive(whole);
        // A line's head stops on the cut line while it is held; the other beats run on past it.
        float bodyP = s.kind == Kind::Line ? std::min(p, 1.0f) : p;
        Vector2 here = At(static_cast<float>(s.lane), bodyP);
        float scale = ScaleAt(bodyP);
        b.body->SetAnchoredPosition(here);
        b.body->SetLocalScale(Vector3(scale, scale, 1));

        if (s.kind == Kind::Line) {
            // The far end of a line travels like a beat that is due when the hold ends. For a line
            // at 1.3 s held for 1.3 s, its progress at 1.3 s is about -0.18, clamped to 0 below,
            // so the tail still reaches the vanishing point; at 2.05 s it is 0.5, and at 2.6 s it
            // meets the head.
            float tailP = std::min(Progress(s.at + s.hold, t), 1.0f);
            bool shown = p >= 0 && after <= end;
            b.tail->gameObject()->SetActive(shown);
            b.tail->points = {Relative(here), Relative(At(static_cast<float>(s.lane), std::max(tailP, 0.0f)))};
            bool holding = after >= 0 && after <= end;
            b.holdGlow->gameObject()->SetActive(holding);
            if (holding) {
                // Pulses between 0.7 and 1 of its size, nearly three times a second.
                Place(b.holdGlow, here, 0.85f + 0.15f * std::sin(after * 18));
            }
        }
        if (cut) {
            // The swipe crosses the cube from 0.1 s before to 0.06 s after its time.
            Vector2 d = Normalised(s.cut);
            // The swipe and the halves are placed around the cube's spot on the cut line, not
            // around its moving position, which would slide on during the swipe.
            Vector2 center = At(static_cast<float>(s.lane), 1);
            Vector2 from = center - d * cubeSize_ * 0.9f, to = center + d * cubeSize_ * 0.9f;
            // Runs from 0 to 1 during the swipe. The head of the trail crosses in that time; the
            // tail follows while sweep goes from 1 to 4, the next 0.48 s, and the trail fades with
            // it. PoseFinger uses the same times and end points, so a change here must be made
            // there too or the trail leaves the finger.
            float sweep = (t - (s.at - 0.1f)) / 0.16f;
            bool trail = sweep > 0 && sweep < 4;
            b.trail->gameObject()->SetActive(trail);
            if (trail) {
                float head = Mathf::Clamp01(sweep), tail = Mathf::Clamp01((sweep - 1) / 3);
                b.trail->points = {Relative(Vector2::Lerp(from, to, tail)), Relative(Vector2::Lerp(from, to, head))};
                SetAlpha(b.trail, 1 - tail);
            }
            bool split = after >= 0 && after < 0.6f;
            bool sideBySide = std::abs(s.cut.y) >= std::abs(s.cut.x);
            // Each half is 0.48 of a cube thick and starts 0.26 from the centre, which leaves a
            // narrow gap of 0.04 between them at the moment of the cut.
            Vector2 offset = sideBySide ? Vector2(cubeSize_ * 0.26f, 0) : Vector2(0, cubeSize_ * 0.26f);
            for (int i = 0; i < 2; ++i) {
                Image* h = b.halves[i];
                h->gameObject()->SetActive(split);
                if (!split) continue;
                float sign = i == 0 ? -1.0f : 1.0f;
                float k = Smooth(after / 0.6f);
                Vector2 apart = (sideBySide ? Vector2(sign, 0) : Vector2(0, sign)) * (cubeSize_ * 0.55f * k);
                // Both halves are carried along the swipe and sink; the squared k makes the fall
                // start slowly and gather speed. Over 0.6 s they also shrink to 0.8 and fade out
                // completely.
                Vector2 along = d * (cubeSize_ * 0.35f * k) + Vector2(0, -cubeSize_ * 0.5f * k * k);
                Place(h, center + offset * sign + apart + along, 1 - 0.2f * k);
                SetAlpha(h, 1 - k);
            }
        }
        // end is 0 for a cube, so it flashes at the cut, while a line flashes when its hold is
        // over. In 0.35 s the glow grows from 0.5 to about 1.4 of its size and fades away.
        float flashT = after - end;
        bool flash = (cut || s.kind == Kind::Line) && flashT >= 0 && flashT < 0.35f;
        b.flash->gameObject()->SetActive(flash);
        if (flash) {
            Place(b.flash, At(static_cast<float>(s.lane), 1), 0.5f + flashT * 2.5f);
            SetAlpha(b.flash, 0.9f * (1 - flashT / 0.35f));
        }
    }

    // A finger rests on its half of the screen, goes to each of its beats in time, swipes through
    // a cube, holds a line's head to its end, and steps out of a bomb's lane.
    void PoseFinger(Finger& f, int side, float t) {
        Vector2 rest(LaneX(side < 0 ? 0.5f : 2.5f), cutY_ - cubeSize_ * 0.25f);
        Vector2 position = rest;
        bool pressing = false;
        for (const Shot& s : shots_) {
            // The last matching shot whose time window contains t sets the position, so the
            // windows of one hand should not overlap or the finger would jump. Outside them it
            // stays at rest.
            if (s.hand != side) continue;
            Vector2 laneAt(LaneX(static_cast<float>(s.lane)), cutY_);
            if (s.kind == Kind::Bomb) {
                // Out of the bomb's lane into the other lane of this side, and back once it passed.
                int other = side < 0 ? (s.lane == 0 ? 1 : 0) : (s.lane == 3 ? 2 : 3);
                Vector2 aside(LaneX(static_cast<float>(other)), rest.y);
                float go = Smooth((t - (s.at - 0.8f)) / 0.35f), back = Smooth((t - (s.at + 0.35f)) / 0.4f);
                // The inner blend moves the finger aside and the outer one brings it back. Between
                // the two moves go is 1 and back is 0, so it waits in the other lane from 0.45 s
                // before the bomb's time to 0.35 s after it.
                if (t > s.at - 0.8f && t < s.at + 0.75f)
                    position = Vector2::Lerp(Vector2::Lerp(rest, aside, go), rest, back);
                continue;
            }
            if (s.kind == Kind::Line) {
                float go = Smooth((t - (s.at - 0.55f)) / 0.45f), back = Smooth((t - (s.at + s.hold + 0.1f)) / 0.4f);
                if (t > s.at - 0.55f && t < s.at + s.hold + 0.5f) {
                    position = Vector2::Lerp(Vector2::Lerp(rest, laneAt, go), rest, back);
                    // Pressing begins slightly before the head arrives and ends with the hold; the
                    // finger lingers 0.1 s more before it returns.
                    pressing = t >= s.at - 0.05f && t <= s.at + s.hold;
                }
                continue;
            }
            Vector2 d = Normalised(s.cut);
            Vector2 from = laneAt - d * cubeSize_ * 0.9f, to = laneAt + d * cubeSize_ * 0.9f;
            // The three stages share their end points and times: approach to the start of the
            // swipe, a straight stroke at even speed, and the way back. No instant falls between
            // them, so the finger never flicks to its rest place for a frame.
            if (t > s.at - 0.55f && t <= s.at - 0.1f) {
                position = Vector2::Lerp(rest, from, Smooth((t - (s.at - 0.55f)) / 0.45f));
            } else if (t > s.at - 0.1f && t <= s.at + 0.06f) {
                position = Vector2::Lerp(from, to, (t - (s.at - 0.1f)) / 0.16f);
                pressing = true;
            } else if (t > s.at + 0.06f && t < s.at + 0.56f) {
                position = Vector2::Lerp(to, rest, Smooth((t - (s.at + 0.06f)) / 0.5f));
            }
        }
        f.root->SetAnchoredPosition(position);
        float ring = pressing ? 1.25f : 1.0f;
        f.ring->rectTransform()->SetLocalScale(Vector3(ring, ring, 1));
        SetAlpha(f.ring, pressing ? 0.6f : 0.3f);
    }

    Vector2 size_;
    std::vector<Shot> shots_;
    std::vector<BeatPieces> beats_;
    std::vector<Finger> fingers_;
    Vector2 vanish_;
    float cutY_ = 0, laneGap_ = 0, cubeSize_ = 0;
};

// The clip holds the Scenery through the captured pointer, so the piece pointers live as long as
// the clip's pose function. The root starts hidden because several clips are built on the same
// screen; the player shows the one it plays.
ClipPtr MakeClip(const char* name, double length, Transform* screen, Vector2 size, std::vector<Shot> shots) {
    auto scenery = std::make_shared<Scenery>(screen, size, std::move(shots));
    auto clip = std::make_shared<InstructionClip>();
    clip->name = name;
    clip->length = length;
    clip->root = scenery->root;
    scenery->root->name = name;
    clip->pose = [scenery](float t) { scenery->Pose(t); };
    scenery->root->SetActive(false);
    return clip;
}

Shot CubeShot(int lane, float at, char32_t glyph, Vector2 cut, int hand, Color body = kNeutralCube) {
    Shot s;
    s.kind = Kind::Cube;
    s.lane = lane;
    s.at = at;
    s.glyph = glyph;
    s.cut = cut;
    s.hand = hand;
    s.body = body;
    return s;
}

}  // namespace

// In these lists a shot's time should be at least kApproach, or the beat would already be on its
// way when the clip opens. The length should leave room after the last shot for the halves to fade
// and the finger to return: here 3.1 + 0.6 = 3.7 of 4.6 s.
ClipPtr MakeArrowsClip(Transform* screen, Vector2 size) {
    return MakeClip(
        "arrowVideo", 4.6, screen, size,
        {CubeShot(1, 1.4f, icon::kArrowDown, {0, -1}, -1), CubeShot(2, 3.1f, icon::kArrowLeft, {-1, 0}, 1)});
}

ClipPtr MakePointsClip(Transform* screen, Vector2 size) {
    return MakeClip("pointsVideo", 4.8, screen, size,
                    {CubeShot(1, 1.3f, icon::kDot, {0.7f, -0.7f}, -1), CubeShot(3, 2.2f, icon::kDot, {0, 1}, 1),
                     CubeShot(0, 3.1f, icon::kDot, {1, 0}, -1), CubeShot(2, 3.1f, icon::kDot, {0, -1}, 1)});
}

ClipPtr MakeColorsClip(Transform* screen, Vector2 size) {
    // The colours are read when the clip is built, so a later change of saber colours does not
    // reach it.
    const Color left = SaberColor(-1), right = SaberColor(1);
    return MakeClip(
        "colorVideo", 4.9, screen, size,
        {CubeShot(0, 1.3f, icon::kArrowDown, {0, -1}, -1, left), CubeShot(3, 2.2f, icon::kArrowDown, {0, -1}, 1, right),
         CubeShot(1, 3.2f, icon::kArrowUp, {0, 1}, -1, left), CubeShot(2, 3.2f, icon::kArrowRight, {1, 0}, 1, right)});
}

ClipPtr MakeLinesClip(Transform* screen, Vector2 size) {
    Shot first;
    first.kind = Kind::Line;
    first.lane = 1;
    first.at = 1.3f;
    first.hold = 1.3f;
    first.hand = -1;
    // Copies the kind from the first line; the lane, times and hand are then replaced.
    Shot second = first;
    second.lane = 3;
    second.at = 3.2f;
    second.hold = 0.9f;
    second.hand = 1;
    return MakeClip("linesVideo", 5.0, screen, size, {first, second});
}

ClipPtr MakeBombsClip(Transform* screen, Vector2 size) {
    auto bomb = [](int lane, float at) {
        Shot s;
        s.kind = Kind::Bomb;
        s.lane = lane;
        s.at = at;
        // The finger on the bomb's half of the screen is the one that must dodge. For the last
        // pair, in lanes 1 and 2, both fingers move outwards at once.
        s.hand = lane < 2 ? -1 : 1;
        return s;
    };
    return MakeClip("bombsVideo", 4.6, screen, size, {bomb(0, 1.3f), bomb(3, 2.2f), bomb(1, 3.2f), bomb(2, 3.2f)});
}

}  // namespace InGame::Game::Tutorial
