/*
 * Builds the lobby game's interface in code and hands its parts to the two components that run it.
 * GameLobbyUIManager gets the restart buttons, the waiting cover and the live board to hide at the
 * finish; MpLeaderboardManager gets the row templates, the highlight and the result list.
 * BuildLobbyGame looks up the scene's GameManager and FinishHandler and adds to what it finds.
 * Without a GameManager it builds nothing, and without a FinishHandler it leaves out the result
 * list.
 */
#include "multiplayer/LobbyGameScreen.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ThemedControls.h"
#include "engine/ui/Widgets.h"
#include "gameplay/FinishHandler.h"
#include "gameplay/GameManager.h"
#include "gameplay/hp/HPLocker.h"
#include "gameplay/hp/HPManager.h"
#include "gameplay/ScoringManager.h"
#include "multiplayer/GameLobbyUIManager.h"
#include "multiplayer/MpLeaderboard.h"

namespace InGame::Multiplayer::Game {

namespace {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;

constexpr float kEdge = 40;
constexpr float kRowWidth = 460, kRowHeight = 60;
// Below the score group in landscape; below the track name and the modifiers in portrait.
constexpr float kBoardTopLandscape = -330, kBoardTopPortrait = -560;

// Both anchors are set to one point, so the size is the real size and does not depend on the
// parent's. The position is the distance from that point to the pivot: anchor and pivot {1, 0.5}
// with x = -10 put the right edge 10 inside the parent's.
RectTransform* Place(GameObject* o, Vector2 anchor, Vector2 pivot, Vector2 position, Vector2 size) {
    RectTransform* r = RectOf(o);
    r->SetAnchors(anchor, anchor);
    r->SetPivot(pivot);
    r->SetSizeDelta(size);
    r->SetAnchoredPosition(position);
    return r;
}

Text* Label(const std::string& name, Transform* parent, const std::string& text, TextRole role, Color color,
            TextAnchor alignment) {
    Text* t = controls::ThemedText(name, parent, text, role, color, alignment);
    // Labels take no touches, so those on the board can reach what lies below it.
    t->raycastTarget = false;
    return t;
}

// Moves the board down in portrait and up in landscape; its distance from the left edge stays the
// same.
class BoardLayout : public OrientationLayout {
public:
    Ref<RectTransform> board;
    void OnResolutionChange(bool isVertical) override {
        if (board) board->SetAnchoredPosition({kEdge, isVertical ? kBoardTopPortrait : kBoardTopLandscape});
    }
};

// A quick pop of a row whose place changed.
void AddPlaceStates(UiAnimator* animator) {
    // The three moves share one pop, as their direction is told by the highlight's colour. The row
    // starts at 108% and shrinks to its own size, and OutBack carries it slightly below that
    // before it settles.
    for (const char* state : {"Top", "Up", "Down"}) {
        Tween pop;
        pop.property = Tween::Property::Scale;
        // Starts from the given scale and not from the current one, so a pop that interrupts
        // another is just as strong.
        pop.fromCurrent = false;
        pop.from = Vector4(1.08f, 1.08f, 1, 0);
        pop.to = Vector4(1, 1, 1, 0);
        pop.duration = 0.35f;
        pop.ease = Ease::OutBack;
        animator->AddState(AnimationState{state, {pop}, false});
    }
}

// The own row's highlight flashes in the colour of the move: gold to the top, green up, red down.
UiAnimator* Highlight(Transform* parent) {
    GameObject* o = CreateUiObject("Highlight", parent);
    auto* image = o->AddComponent<Image>();
    Round(image, kRadiusSmall);
    // This resting colour is also where each flash below ends. The two must stay equal, or the
    // highlight would keep another tint after its first flash.
    image->color = Color(kAccent.r, kAccent.g, kAccent.b, 0.22f);
    image->raycastTarget = false;
    // Its parent is the board, whose layout group would otherwise give the highlight a place of
    // its own among the rows.
    o->AddComponent<LayoutElement>()->ignoreLayout = true;
    RectOf(o)->StretchToParent();
    auto* animator = o->AddComponent<UiAnimator>();
    auto flash = [](Color c) {
        Tween in;
        in.property = Tween::Property::Color;
        in.fromCurrent = false;
        in.from = Vector4(c.r, c.g, c.b, 0.75f);
        in.to = Vector4(kAccent.r, kAccent.g, kAccent.b, 0.22f);
        in.duration = 0.9f;
        return in;
    };
    animator->AddState(AnimationState{"Top", {flash(kWarning)}, false});
    animator->AddState(AnimationState{"Up", {flash(kSuccess)}, false});
    animator->AddState(AnimationState{"Down", {flash(kDanger)}, false});
    return animator;
}

// Lays out one row of the live board; the own row differs only in its lighter, denser background,
// accented place and bold nick. The parts are placed by fixed numbers within the width of 460, so
// a change to one column has to be weighed against its neighbours.
GameObject* LiveRow(const std::string& name, Transform* parent, bool own) {
    Image* background = controls::Surface(name, parent, {kRowWidth, kRowHeight},
                                          own ? Color(kSurfaceHigh.r, kSurfaceHigh.g, kSurfaceHigh.b, 0.92f)
                                              : Color(kSurface.r, kSurface.g, kSurface.b, 0.78f),
                                          kRadiusSmall);
    background->raycastTarget = false;
    GameObject* row = background->gameObject();
    auto* element = row->AddComponent<LayoutElement>();
    element->preferredWidthValue = kRowWidth;
    element->preferredHeightValue = kRowHeight;
    auto* item = row->AddComponent<MpLeaderboardItemPresenter>();
    Transform* t = row->transform();

    item->placeText = Label("Place", t, "#1", TextRole::Caption, own ? kAccent : kTextMuted, TextAnchor::MiddleCenter);
    item->placeText->fontStyle = FontStyle::Bold;
    Place(item->placeText->gameObject(), {0, 0.5f}, {0, 0.5f}, {4, 0}, {54, kRowHeight});

    GameObject* avatar = CreateUiObject("Avatar", t);
    // The place column runs from 4 to 58, so the avatar begins right at its end and reaches 102.
    Place(avatar, {0, 0.5f}, {0, 0.5f}, {58, 0}, {44, 44});
    item->avatarImage = avatar->AddComponent<RawImage>();
    item->avatarImage->raycastTarget = false;

    item->nickText = Label("Nick", t, "", TextRole::Caption, kText, TextAnchor::MiddleLeft);
    if (own) item->nickText->fontStyle = FontStyle::Bold;
    // A long nick wraps and loses its second line rather than run into the score.
    item->nickText->verticalOverflow = VerticalWrapMode::Truncate;
    Place(item->nickText->gameObject(), {0, 0.5f}, {0, 0.5f}, {112, 0}, {186, 40});

    item->scoreText = Label("Score", t, "0", TextRole::Caption, kText, TextAnchor::MiddleRight);
    item->scoreText->fontStyle = FontStyle::Bold;
    // Measured from the right edge: 460 - 58 = 402 is the score's right end and 298 its left,
    // which is where the nick's column ends (112 + 186). The combo takes 404 to 450.
    Place(item->scoreText->gameObject(), {1, 0.5f}, {1, 0.5f}, {-58, 0}, {104, kRowHeight});

    item->comboText = Label("Combo", t, "x0", TextRole::Small, kAccent, TextAnchor::MiddleRight);
    Place(item->comboText->gameObject(), {1, 0.5f}, {1, 0.5f}, {-10, 0}, {46, kRowHeight});

    // A dead member's row goes dark with a mark until the member is back.
    GameObject* dead = CreateUiObject("DeadLocker", t);
    // Covers the whole row, so one SetActive on this object darkens the row and shows the mark
    // together.
    RectOf(dead)->StretchToParent();
    auto* shade = dead->AddComponent<Image>();
    Round(shade, kRadiusSmall);
    shade->color = Color(0.02f, 0.02f, 0.05f, 0.66f);
    shade->raycastTarget = false;
    // The mark covers the avatar.
    Text* mark = controls::Icon("Mark", dead->transform(), icons::kBlock, 40, kDanger);
    // The shade has the row's own bounds, so the mark's 60 to 100 lies within the avatar's 58 to
    // 102.
    Place(mark->gameObject(), {0, 0.5f}, {0, 0.5f}, {60, 0}, {40, 40});
    dead->SetActive(false);
    item->deadLocker = dead;

    auto* animator = row->AddComponent<UiAnimator>();
    AddPlaceStates(animator);
    item->animator = animator;
    // Starts hidden, so the board does not show the placeholder texts set above, such as "#1" and
    // "x0".
    row->SetActive(false);
    return row;
}

GameObject* WaitingOverlay(Transform* parent, GameLobbyUIManager* sync) {
    GameObject* overlay = CreateUiObject("WaitingOverlay", parent);
    RectOf(overlay)->StretchToParent();
    // The scrim keeps its raycast target, unlike the panel and labels, so while the cover is
    // active it takes the touches meant for the game.
    overlay->AddComponent<Image>()->color = kScrim;
    auto* group = overlay->AddComponent<CanvasGroup>();
    // Begins transparent, the value from which FadeOpen starts, so the cover does not flash up
    // before the fade.
    group->alpha = 0;
    Image* panel = controls::Surface("Panel", overlay->transform(), {940, 300}, kSurface, kRadiusLarge);
    panel->raycastTarget = false;
    Text* icon = controls::Icon("Spinner", panel->transform(), icons::kGroup, 72, kAccent);
    Place(icon->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 64}, {90, 90});
    // Left empty here; GameLobbyUIManager fills in the wording when it raises the cover.
    Text* text = Label("Text", panel->transform(), "", TextRole::Heading, kText, TextAnchor::MiddleCenter);
    Place(text->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -30}, {880, 70});
    Text* hint = Label("Hint", panel->transform(), Localization::Get("WaitingForPlayersHint"), TextRole::Caption,
                       kTextMuted, TextAnchor::MiddleCenter);
    Place(hint->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -96}, {880, 44});

    auto* animator = overlay->AddComponent<UiAnimator>();
    Tween open;
    open.property = Tween::Property::Alpha;
    open.fromCurrent = false;
    open.from = Vector4(0, 0, 0, 0);
    open.to = Vector4(1, 0, 0, 0);
    open.duration = 0.3f;
    // Copies the opening, with its length and fixed starting value, and then swaps the two ends.
    Tween close = open;
    close.from = Vector4(1, 0, 0, 0);
    close.to = Vector4(0, 0, 0, 0);
    // The state names must match those that GameLobbyUIManager plays. Its closing callback, which
    // hides the overlay, depends on "FadeClose".
    animator->AddState(AnimationState{"FadeOpen", {open}, false});
    animator->AddState(AnimationState{"FadeClose", {close}, false});
    overlay->SetActive(false);
    sync->waitingAnimator = animator;
    sync->waitingOverlay = overlay;
    sync->waitingText = text;
    return overlay;
}

// Builds the row for one member's result. The width is 0 because the result list's column controls
// the width of its children; only the height of 84 is set here.
GameObject* ResultRow(Transform* parent) {
    Image* background = controls::Surface("resultItemTemplate", parent, {0, 84}, kSurfaceRaised, kRadius);
    background->raycastTarget = false;
    GameObject* row = background->gameObject();
    row->AddComponent<LayoutElement>()->preferredHeightValue = 84;
    auto* item = row->AddComponent<Leaderboard::MpResultLeaderboardPresenter>();
    Transform* t = row->transform();
    item->rankText = Label("Rank", t, "-", TextRole::Heading, kTextMuted, TextAnchor::MiddleCenter);
    item->rankText->fontStyle = FontStyle::Bold;
    Place(item->rankText->gameObject(), {0, 0.5f}, {0, 0.5f}, {12, 0}, {96, 84});
    item->nickText = Label("Nick", t, "", TextRole::Body, kText, TextAnchor::MiddleLeft);
    item->nickText->fontStyle = FontStyle::Bold;
    RectTransform* nick = RectOf(item->nickText);
    nick->SetAnchors({0, 0}, {1, 1});
    // The nick stretches with the row between the two fixed columns. In a row 900 wide it runs
    // from 120 to 540, after the rank's 12 to 108 and before the score's 542 to 872.
    nick->SetOffsetMin({120, 0});
    nick->SetOffsetMax({-360, 0});
    // "Playing" stands in the score's place until a score is written there.
    item->scoreText = Label("Score", t, "Playing", TextRole::Body, kTextMuted, TextAnchor::MiddleRight);
    Place(item->scoreText->gameObject(), {1, 0.5f}, {1, 0.5f}, {-28, 0}, {330, 84});
    row->SetActive(false);
    return row;
}

// The result list takes the place of the map's leaderboard in the finish screen's board panel.
void ResultPanel(FinishHandler* finish, MpLeaderboardManager* manager) {
    // Without a finish screen or its board the manager's result fields stay unset, so there is no
    // result list to switch to.
    if (!finish || !finish->leaderboardContent) return;
    Transform* mapBoard = finish->leaderboardContent.get();
    RectTransform* mapRect = RectOf(mapBoard->gameObject());
    GameObject* results = CreateUiObject("MpResults", mapBoard->parent());
    RectTransform* rect = RectOf(results);
    // The list becomes a sibling of the map's board with the same anchors, pivot and offsets, so
    // it fills the same area. The anchors come first because the offsets are measured from them.
    rect->SetAnchors(mapRect->anchorMin(), mapRect->anchorMax());
    rect->SetPivot(mapRect->pivot());
    rect->SetOffsetMin(mapRect->offsetMin());
    rect->SetOffsetMax(mapRect->offsetMax());
    auto* column = results->AddComponent<VerticalLayoutGroup>();
    column->spacing = kSpace2;
    column->childAlignment = TextAnchor::UpperCenter;
    column->childForceExpandHeight = false;
    column->childControlHeight = false;
    column->childControlWidth = true;
    // The map's board stays visible for now. The manager gets both objects below, so it can
    // exchange one for the other.
    results->SetActive(false);
    manager->globalMapLeaderboard = mapBoard->gameObject();
    manager->multiplayerMapLeaderboard = results;
    manager->resultContainer = results->transform();
    manager->resultItemTemplate = ResultRow(results->transform());
}

// The button named `name` somewhere under `root`.
Button* ButtonNamed(GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    // The argument true takes in inactive children, which is needed because the pause panel and
    // the game over window may be hidden when this runs. The first match wins, and null means
    // there is none.
    for (Button* button : root->GetComponentsInChildren<Button>(true))
        if (button->gameObject()->name == name) return button;
    return nullptr;
}

}  // namespace

LobbyGameParts BuildLobbyGame() {
    LobbyGameParts parts;
    GameManager* gm = FindObjectOfType<GameManager>(true);
    // The parts are returned as they were made, so the caller has to expect an empty result in a
    // scene without a GameManager.
    if (!gm) return parts;

    GameObject* holder = GameObject::Create("LobbyGame");
    auto* sync = holder->AddComponent<GameLobbyUIManager>();
    sync->gm = gm;
    // A button that is not found leaves its field null, which GameLobbyUIManager tests before use.
    if (Button* restart = ButtonNamed(gm->pausePanel.get(), "Restart")) sync->restartButton = restart;
    if (gm->hpManager && gm->hpManager->locker)
        if (Button* restart = ButtonNamed(gm->hpManager->locker->gameOverWindow.get(), "Restart"))
            sync->restartGameOverBtn = restart;

    Canvas* canvas = controls::ScreenCanvas("Lobby game canvas", 1);
    Transform* root = canvas->transform();

    // The live board.
    GameObject* board = CreateUiObject("MpLeaderboard", root);
    // Height 0 is only a start: the size fitter below sets it from the rows. With the pivot at the
    // top left corner, the board grows downward and its top stays in place.
    RectTransform* boardRect = Place(board, {0, 1}, {0, 1}, {kEdge, kBoardTopLandscape}, {kRowWidth, 0});
    auto* column = board->AddComponent<VerticalLayoutGroup>();
    column->spacing = 6;
    column->childForceExpandHeight = false;
    column->childForceExpandWidth = false;
    // The column only places the rows and leaves their sizes alone. Four rows of 60 with gaps of 6
    // make a board 258 high.
    column->childControlHeight = false;
    column->childControlWidth = false;
    board->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    // Sits on the canvas and not on the board, so it stays active after the board is switched off
    // at the finish.
    auto* layout = root->gameObject()->AddComponent<BoardLayout>();
    layout->board = boardRect;

    auto* manager = holder->AddComponent<MpLeaderboardManager>();
    manager->gameLobby = sync;
    manager->sm = gm->scoringManager;
    manager->container = board->transform();
    manager->myItemTemplate = LiveRow("myItemTemplate", board->transform(), true);
    manager->itemTemplate = LiveRow("itemTemplate", board->transform(), false);
    manager->gradientAnimator = Highlight(board->transform());
    // Only the board's object is switched off at the finish. The manager sits on the holder and
    // stays active, so it can still serve the result list.
    sync->leaderboardToDisable = board;

    FinishHandler* finish = FindObjectOfType<FinishHandler>(true);
    ResultPanel(finish, manager);
    // This button's whole object is handed over, to be hidden; the two found earlier are handed
    // over as buttons, to be greyed out in place.
    if (finish)
        if (Button* restart = ButtonNamed(finish->finishOverlay.get(), "Restart"))
            sync->restartBtn = restart->gameObject();

    // The cover gets a canvas of its own, apart from the board's, so that hiding either leaves the
    // other as it is.
    WaitingOverlay(controls::ScreenCanvas("Lobby game waiting canvas", 2)->transform(), sync);

    parts.sync = sync;
    parts.board = manager;
    return parts;
}

}  // namespace InGame::Multiplayer::Game
