// Panels that follow their texts, the heading with side lines, the typewriter, and the two small
// effects: a particle effect that removes itself and the copy of the cameras' picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/render/FrameCapture.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "kit/Effects.h"
#include "kit/TextHelpers.h"

using namespace engine;
using namespace engine::ui;

namespace {

class TextHelpersTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        root = CreateUiObject("Canvas", nullptr);
        root->AddComponent<Canvas>();
        root->AddComponent<CanvasScaler>()->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
        UiSystem::UpdateLayout();
    }
    GameObject* Panel(Vector2 size) {
        GameObject* o = CreateUiObject("Panel", root->transform());
        RectOf(o)->SetSizeDelta(size);
        return o;
    }
    Text* Label(Transform* parent, const std::string& text, float size = 30) {
        GameObject* o = CreateUiObject("Text", parent);
        auto* t = o->AddComponent<Text>();
        t->fontSize = size;
        t->horizontalOverflow = HorizontalWrapMode::Overflow;
        t->SetText(text);
        return t;
    }
    static Vector2 SizeOf(GameObject* o) { return {RectOf(o)->width(), RectOf(o)->height()}; }

    GameObject* root = nullptr;
};

TEST_F(TextHelpersTest, AContainerTakesTheSizeOfItsLargestText) {
    GameObject* panel = Panel({300, 200});
    panel->SetActive(false);
    Text* shortText = Label(panel->transform(), "42");
    Text* longText = Label(panel->transform(), "Played maps: 1024");
    auto* box = panel->AddComponent<TextContainer>();
    box->texts = std::vector<Ref<Text>>{shortText, longText};
    box->padding = {10, 4};
    box->minSize = {50, 80};
    box->extendHorizont = true;
    box->extendVertical = true;
    panel->SetActive(true);
    EXPECT_EQ(box->defaultRect, Vector2(300, 200));
    float wide = longText->preferredWidth() + 20;
    float tall = std::max(longText->preferredHeight() + 8, 80.0f);
    EXPECT_FLOAT_EQ(SizeOf(panel).x, wide);
    EXPECT_FLOAT_EQ(SizeOf(panel).y, tall);

    // A text that changes refits the container in the next frame.
    shortText->SetText("A much longer line than the other one");
    Step();
    EXPECT_FLOAT_EQ(SizeOf(panel).x, shortText->preferredWidth() + 20);

    // Along an axis it does not extend, it keeps its size, but still grows to its minimum.
    box->extendHorizont = false;
    box->extendVertical = false;
    RectOf(panel)->SetSizeDelta({30, 100});
    box->UpdateThis();
    EXPECT_EQ(SizeOf(panel), Vector2(50, 100));

    // No texts: nothing to be as large as.
    box->texts = std::vector<Ref<Text>>{};
    box->UpdateThis();
    EXPECT_EQ(SizeOf(panel), Vector2(0, 0));
    // No list at all: left alone.
    RectOf(panel)->SetSizeDelta({70, 70});
    box->texts.reset();
    box->UpdateThis();
    Step();
    EXPECT_EQ(SizeOf(panel), Vector2(70, 70));
}

TEST_F(TextHelpersTest, AnExtenderTakesTheTextsWidthThenTheHeightAtThatWidth) {
    GameObject* panel = Panel({10, 10});
    panel->SetActive(false);
    Text* text = Label(panel->transform(), "Hello");
    RectOf(text)->StretchToParent();
    text->horizontalOverflow = HorizontalWrapMode::Wrap;
    auto* extender = panel->AddComponent<TextExtender>();
    extender->text = text;
    extender->margin = {12, 6};
    panel->SetActive(true);
    float width = text->preferredWidth() + 24;
    EXPECT_FLOAT_EQ(SizeOf(panel).x, width);
    EXPECT_FLOAT_EQ(SizeOf(panel).y, text->preferredHeight() + 12);

    // Two lines: the height is that of the text at the new width.
    text->SetText("Hello\nworld, again");
    Step();
    EXPECT_FLOAT_EQ(SizeOf(panel).x, text->preferredWidth() + 24);
    float oneLine = Label(root->transform(), "Hello")->preferredHeight();
    EXPECT_GT(SizeOf(panel).y, 2 * oneLine);
    EXPECT_FLOAT_EQ(SizeOf(panel).y, text->preferredHeight() + 12);
}

TEST_F(TextHelpersTest, AHeadingHasALineOnEachSideEndingShortOfTheText) {
    for (const char* heading : {"Friends", "A very long heading for the page", ""}) {
        SCOPED_TRACE(heading);
        GameObject* panel = Panel({1000, 60});
        Text* text = panel->AddComponent<Text>();
        text->fontSize = 30;
        text->horizontalOverflow = HorizontalWrapMode::Overflow;
        text->color = Color(0.2f, 0.8f, 1, 1);
        text->SetText(heading);
        auto* splitter = panel->AddComponent<TextSplitter>();
        Step();
        RectTransform* left = RectOf(panel->transform()->Find("LeftLine")->gameObject());
        RectTransform* right = RectOf(panel->transform()->Find("RightLine")->gameObject());
        float w = text->preferredWidth();
        // Left: from 100 in from the edge to 70 short of the text; right the same mirrored.
        EXPECT_FLOAT_EQ(left->rect().width, 500 - 100 - (70 + w / 2));
        EXPECT_FLOAT_EQ(right->rect().width, 500 - 100 - (70 + w / 2));
        EXPECT_FLOAT_EQ(left->rect().height, 3);
        EXPECT_FLOAT_EQ(left->anchoredPosition().y, -2);
        Vector3 l[4], r[4];
        left->GetWorldCorners(l);
        right->GetWorldCorners(r);
        // The gap between the lines is the text plus 70 on each side.
        EXPECT_NEAR(r[0].x - l[2].x, w + 140, 0.01f);
        EXPECT_EQ(left->gameObject()->GetComponent<Image>()->color, text->color);
        // The lines are made once and moved when the text changes.
        text->SetText(std::string(heading) + " and more");
        Step();
        EXPECT_EQ(panel->transform()->childCount(), 2);
        EXPECT_LT(left->rect().width, 500 - 100 - (70 + w / 2) + 0.01f);
        splitter->copyFromText = false;
        splitter->color = Color::red();
        splitter->Layout();
        EXPECT_EQ(left->gameObject()->GetComponent<Image>()->color, Color::red());
        Destroy(panel);
        Step();
    }
}

TEST_F(TextHelpersTest, TheTypewriterTypesTagsWholeAndWaitsItsFrames) {
    struct Case {
        const char* what;
        std::string text;
        int skipFrames;
        std::vector<std::string> steps;  // what the widget shows after each frame
    };
    const Case cases[] = {
        {"plain", "abc", 0, {"a", "ab", "abc", "abc"}},
        {"a tag in the middle goes in at once", "a<b>c</b>", 0, {"a", "a<b>", "a<b>c", "a<b>c</b"}},
        {"a tag that ends the text gets its bracket a step later", "ab<i>", 0, {"a", "ab", "ab<i", "ab<i>"}},
        {"a frame skipped between characters", "xy", 1, {"", "x", "x", "xy"}},
        {"two bytes, one character", "Привет", 0, {"П", "Пр", "При"}},
        {"a last lone \"<\" is typed as it is", "a<", 0, {"a", "a<", "a<"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* o = CreateUiObject("Typed", root->transform());
        o->SetActive(false);
        auto* text = o->AddComponent<Text>();
        text->SetText("old");
        auto* typing = o->AddComponent<AnimatedText>();
        typing->text = c.text;
        typing->skipFrames = c.skipFrames;
        o->SetActive(true);
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            Step();
            shown.push_back(text->text());
        }
        EXPECT_EQ(shown, c.steps);
        Step(10);
        EXPECT_EQ(text->text(), c.text);
        EXPECT_FALSE(typing->isTyping);
        // Again from the start.
        typing->StartAnimate();
        EXPECT_EQ(text->text(), "");
        EXPECT_TRUE(typing->isTyping);
        Destroy(o);
    }
}

TEST_F(TextHelpersTest, AParticleEffectRemovesItselfOnceItHasPlayedOut) {
    GameObject* burst = GameObject::Create("Burst");
    auto* system = burst->AddComponent<ParticleSystem>();
    system->settings().bursts = {{0, 20}};
    system->settings().duration = 0.2f;
    system->settings().startLifetime = 0.5f;
    GameObject* sparks = GameObject::Create("Sparks", burst->transform());
    auto* second = sparks->AddComponent<ParticleSystem>();
    second->settings().duration = 0.1f;
    second->settings().startLifetime = 1.0f;
    second->settings().bursts = {{0, 5}};
    burst->AddComponent<ParticleLiquidator>();
    Ref<GameObject> effect = burst;
    system->Play();
    second->Play();
    Step(30);  // the first has played out; the sparks still fly
    EXPECT_TRUE(effect);
    Step(60);
    EXPECT_FALSE(effect);

    // An effect that never plays stays.
    GameObject* idle = GameObject::Create("Idle");
    auto* quiet = idle->AddComponent<ParticleSystem>();
    quiet->settings().playOnAwake = false;
    quiet->Stop();
    idle->AddComponent<ParticleLiquidator>();
    Ref<GameObject> kept = idle;
    Step(120);
    EXPECT_TRUE(kept);
}

TEST_F(TextHelpersTest, TheCameraPictureIsCopiedIntoTheTextureEachFrame) {
    Application::SetScreenSize(8, 4);
    GameObject* o = CreateUiObject("Blur", root->transform());
    auto* picture = o->AddComponent<RawImage>();
    o->SetActive(false);
    auto* blur = o->AddComponent<CameraBlur>();
    blur->image = picture;
    o->SetActive(true);
    ASSERT_NE(blur->texture, nullptr);
    EXPECT_EQ(blur->texture->width(), 8);
    EXPECT_EQ(blur->texture->height(), 4);
    // Headless nothing is drawn: one request waits, however many frames pass.
    Step(5);
    EXPECT_EQ(FrameCapture::pendingCount(), 1);
    EXPECT_FALSE(FrameCapture::HasRequests(FrameCapture::Stage::Screen));

    auto frame = std::make_shared<Texture>(8, 4);
    frame->SetPixel(3, 1, Color32(10, 20, 30, 255));
    FrameCapture::Serve(FrameCapture::Stage::Scene, frame);
    EXPECT_EQ(blur->texture->GetPixel(3, 1), Color32(10, 20, 30, 255));
    EXPECT_EQ(picture->texture, blur->texture);
    EXPECT_EQ(FrameCapture::pendingCount(), 0);
    Step();
    EXPECT_EQ(FrameCapture::pendingCount(), 1) << "the next frame is asked for";

    // A frame of another size (the screen turned): the rectangle of the first size, edges repeated.
    auto turned = std::make_shared<Texture>(4, 8);
    turned->SetPixel(3, 0, Color32(200, 0, 0, 255));
    FrameCapture::Serve(FrameCapture::Stage::Scene, turned);
    EXPECT_EQ(blur->texture->width(), 8);
    EXPECT_EQ(blur->texture->GetPixel(7, 0), Color32(200, 0, 0, 255));

    // Gone before the frame came: nothing is touched.
    Step();
    Destroy(o);
    Step();
    FrameCapture::Serve(FrameCapture::Stage::Scene, frame);
}

}  // namespace
