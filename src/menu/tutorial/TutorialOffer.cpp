/*
 * Builds the offer's objects, hidden, and connects them to a TutorialManager on the window's root.
 * The question and the download view are siblings filling the same window body; the manager hides
 * one and shows the other once the download is found. Buttons reach the manager through weakly
 * assumed handles that are tested on each tap, and the switches, texts and bar are handed to it as
 * fields. Two small components handle looks alone: one slides the switch knobs, the other swaps
 * the download mark for the check mark.
 */
#include "menu/tutorial/TutorialOffer.h"

#include <functional>
#include <string>

#include "engine/core/Localization.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ThemedControls.h"
#include "gameplay/tutorial/PanelParts.h"

namespace menu {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using namespace gameplay::panels;

namespace {

constexpr char32_t kSchoolIcon = 0xE80C;
constexpr Vector2 kWindow{960, 940};
constexpr float kSwitchWidth = 104, kSwitchHeight = 60;

// The knob of a switch slides to the side of its state.
class SwitchKnob : public Component {
public:
    Ref<Toggle> toggle;
    Ref<RectTransform> knob;

    // A step of 1 covers the whole distance, so the knob begins at its state's side without
    // sliding there.
    void Start() override { Slide(1); }
    // Covers a share of the remaining way each frame, about 0.23 at 60 frames a second. The cap at
    // 1 keeps a long frame from overshooting, and unscaled time keeps the knob moving while the
    // game time stands still.
    void Update() override { Slide(std::min(1.0f, Time::unscaledDeltaTime() * 14)); }

private:
    void Slide(float step) {
        if (!toggle || !knob) return;
        // Half the difference of the sizes: (104 - 60) / 2 = 22 to either side of the middle. The
        // knob is 48 wide, so its edge comes to 46 of the track's 52, leaving a rim of 6.
        float travel = (kSwitchWidth - kSwitchHeight) / 2;
        float x = knob->anchoredPosition().x;
        // Eases out: with a step of 0.25 a knob at -22 bound for 22 moves 11 to -11, then 8.25,
        // and so on in ever smaller steps.
        knob->SetAnchoredPosition({x + ((toggle->isOn() ? travel : -travel) - x) * step, 0});
    }
};

// Once the tutorial map is there the download mark gives way to the check mark.
class MarkSwap : public Component {
public:
    Ref<GameObject> check, download;
    void Update() override {
        // Follows the check mark's own active flag, so the manager needs to switch only the check
        // mark.
        if (check && download) download->SetActive(!check->activeSelf());
    }
};

// A row with a label and a switch at its end; the whole row toggles it.
Toggle* SwitchRow(const char* name, Transform* parent, const std::string& label, const std::string& line) {
    Image* row = controls::Surface(name, parent, {0, 128}, kSurfaceRaised, kRadius);
    Height(row->gameObject(), 128);
    Text* title = controls::ThemedText("Label", row->transform(), label, TextRole::Body, kText);
    title->fontStyle = FontStyle::Bold;
    RectTransform* tr = RectOf(title);
    tr->SetAnchors({0, 0.5f}, {1, 0.5f});
    tr->SetPivot({0, 0});
    tr->SetOffsetMin({kSpace4, 2});
    // The right inset is the switch's width plus a space on either side of it, so long text stays
    // clear of the switch.
    tr->SetOffsetMax({-(kSwitchWidth + 2 * kSpace4), 46});
    Text* sub = controls::ThemedText("Line", row->transform(), line, TextRole::Small, kTextMuted);
    RectTransform* sr = RectOf(sub);
    sr->SetAnchors({0, 0.5f}, {1, 0.5f});
    sr->SetPivot({0, 1});
    sr->SetOffsetMin({kSpace4, -40});
    sr->SetOffsetMax({-(kSwitchWidth + 2 * kSpace4), -4});

    Image* track =
        controls::Surface("Switch", row->transform(), {kSwitchWidth, kSwitchHeight}, kSurfaceHigh, kSwitchHeight / 2);
    Place(track->gameObject(), {1, 0.5f}, {1, 0.5f}, {-kSpace4, 0}, {kSwitchWidth, kSwitchHeight});
    // The track, its fill and the knob let taps through to the row's surface, which carries the
    // Toggle; that is how the whole row becomes the target.
    track->raycastTarget = false;
    Image* on = controls::Surface("On", track->transform(), {}, kAccent, kSwitchHeight / 2);
    RectOf(on)->StretchToParent();
    on->raycastTarget = false;
    // A square of 48 with a corner radius of 24, which makes a circle.
    Image* knob = controls::Surface("Knob", track->transform(), {kSwitchHeight - 12, kSwitchHeight - 12}, kText,
                                    (kSwitchHeight - 12) / 2);
    knob->raycastTarget = false;

    auto* toggle = row->gameObject()->AddComponent<Toggle>();
    toggle->targetGraphic = row;
    // The accent fill is the toggle's graphic, so it shows the on state over the plain track.
    toggle->graphic = on;
    toggle->colors.pressedColor = Color(0.8f, 0.8f, 0.85f, 1);
    auto* slide = row->gameObject()->AddComponent<SwitchKnob>();
    slide->toggle = toggle;
    slide->knob = RectOf(knob);
    return toggle;
}

GameObject* ButtonRow(const char* name, Transform* parent) {
    GameObject* buttons = CreateUiObject(name, parent);
    Height(buttons, kButtonHeight);
    Row(buttons, kSpace3, TextAnchor::MiddleCenter);
    return buttons;
}

}  // namespace

TutorialManager* BuildTutorialOffer(Transform* parent, InGame::Menu::Maps::MapsDownloadQueuer* queue) {
    controls::WindowParts window =
        controls::Window("TutorialOffer", parent, Localization::Get("Tutorial.Offer.Title"), kWindow, kSchoolIcon);
    auto* manager = window.root->AddComponent<TutorialManager>();
    // The button callbacks capture this Ref and not the raw pointer, so a tap after the manager is
    // destroyed does nothing.
    Ref<TutorialManager> ref(manager);
    // May be null: a yes then logs an error and queues nothing.
    manager->queuer = queue;
    // The overlay is the very object that carries the manager, so showing or hiding the offer
    // switches the whole window.
    manager->overlay = window.root;

    // The question.
    GameObject* body = CreateUiObject("Body", window.body);
    RectOf(body)->StretchToParent();
    Transform* question = Column(body, kSpace3);
    Text* text = controls::ThemedText("Text", question, Localization::Get("Tutorial.Offer.Text"), TextRole::Body,
                                      kTextMuted, TextAnchor::UpperLeft);
    text->lineSpacing = 1.15f;
    Height(text->gameObject(), 230);
    // The manager reads the switches itself when a yes runs, so they need no callback here.
    manager->easyMapsToggle = SwitchRow("EasyMaps", question, Localization::Get("Tutorial.Offer.EasyMaps"),
                                        Localization::Get("Tutorial.Offer.EasyMapsLine"));
    manager->hardMapsToggle = SwitchRow("HardMaps", question, Localization::Get("Tutorial.Offer.HardMaps"),
                                        Localization::Get("Tutorial.Offer.HardMapsLine"));
    // An empty object of fixed height, which sets the answers apart from the switches by more than
    // the column's spacing.
    GameObject* gap = CreateUiObject("Gap", question);
    Height(gap, kSpace4);
    GameObject* answers = ButtonRow("Answers", question);
    Action("No", answers->transform(), Localization::Get("Tutorial.Offer.No"), controls::ButtonKind::Ghost, 0,
           {300, kButtonHeight}, [ref] {
               if (ref) ref->OnNoBtnClick();
           });
    Action("Yes", answers->transform(), Localization::Get("Tutorial.Offer.Yes"), controls::ButtonKind::Primary,
           icons::kPlay, {480, kButtonHeight}, [ref] {
               if (ref) ref->OnContinueBtnClick();
           });
    manager->body = body;

    // The download view.
    GameObject* progress = CreateUiObject("ProgressBody", window.body);
    RectOf(progress)->StretchToParent();
    Transform* view = Column(progress, kSpace4);
    GameObject* mark = CreateUiObject("Mark", view);
    Height(mark, 180);
    Image* disc = controls::Surface("Disc", mark->transform(), {168, 168}, kSurfaceRaised, 84);
    Text* download = controls::Icon("Download", disc->transform(), icons::kCloudDownload, 96, kAccent);
    RectOf(download)->StretchToParent();
    // Shares the disc with the download icon, both stretched over it, so only one of them may be
    // active at a time.
    Text* check = controls::Icon("CompleteCheckmark", disc->transform(), icons::kCheckCircle, 120, kSuccess);
    RectOf(check)->StretchToParent();
    check->gameObject()->SetActive(false);
    manager->completeCheckmark = check->gameObject();

    // Left empty here; the manager writes the line from the task's state once it follows the
    // download.
    Text* status = controls::ThemedText("Status", view, "", TextRole::Heading, kText, TextAnchor::MiddleCenter);
    Height(status->gameObject(), 70);
    manager->statusText = status;
    GameObject* barRow = CreateUiObject("Bar", view);
    Height(barRow, 40);
    ProgressBar* bar = controls::ThemedProgressBar("ProgressBar", barRow->transform(), {720, 20});
    Text* percent =
        controls::ThemedText("Percent", bar->transform(), "0%", TextRole::Caption, kTextMuted, TextAnchor::MiddleLeft);
    // Anchored to the bar's right end with its pivot on the left, so the number starts a small
    // space past the bar and never covers it.
    Place(percent->gameObject(), {1, 0.5f}, {0, 0.5f}, {kSpace3, 0}, {120, 40});
    bar->percentText = percent;
    // The bar and its percentage together sit in the middle.
    RectOf(bar)->SetAnchoredPosition({-(kSpace3 + 60) / 2, 0});
    manager->progressBar = bar;
    Text* note = controls::ThemedText("Note", view, Localization::Get("Tutorial.Offer.Note"), TextRole::Caption,
                                      kTextMuted, TextAnchor::MiddleCenter);
    Height(note->gameObject(), 90);
    GameObject* starts = ButtonRow("Start", view);
    // The download view's way out: a download that fails would otherwise shut the player in.
    Action("Close", starts->transform(), Localization::Get("Tutorial.Offer.Close"), controls::ButtonKind::Ghost, 0,
           {300, kButtonHeight}, [ref] {
               if (ref) ref->OnCloseBtnClick();
           });
    Button* start = Action("StartTutorialMap", starts->transform(), Localization::Get("Tutorial.Offer.Start"),
                           controls::ButtonKind::Primary, icons::kPlay, {480, kButtonHeight}, [ref] {
                               if (ref) ref->OnStartMapBtnClick();
                           });
    // Stays disabled until the manager sees the tutorial map's download completed.
    start->SetInteractable(false);
    manager->startTutorialMapBtn = start;
    // Placed on the mark, which stays active, and not on either icon, as those are the objects
    // being switched.
    auto* swap = mark->AddComponent<MarkSwap>();
    swap->check = check->gameObject();
    swap->download = download->gameObject();
    progress->SetActive(false);
    manager->progressBody = progress;

    // Hidden only after everything is built and connected, so the first ShowOverlay finds a
    // finished window.
    window.root->SetActive(false);
    return manager;
}

}  // namespace menu
