/*
 * Draws a stage that moves with the music: three pairs of lines with vertically mirrored copies,
 * and a row of rolling squares. BuildLinesRoad creates the objects and links them, Start lays the
 * lines flat and makes the copies, and Animate reshapes everything on each frame in which the
 * music plays. The loudness history in volumeLs shapes the lines, while glow, widths and colour
 * ease from their previous values.
 */
#include "gameplay/stages/Scene_LinesRoad.h"

#include "engine/core/Transform.h"
#include "engine/render/BuiltinMeshes.h"
#include "gameplay/stages/SkyboxEnvironment.h"
#include "gameplay/stages/StageMeshes.h"

using namespace engine;

namespace InGame::Game::Stages {

// The copy needs a material of its own, because Animate gives it twice the original's glow. It
// joins the same parent, so the group's stretch applies to it too.
LineRenderer* Scene_LinesRoad::Copy(LineRenderer* original, Vector3 offset) {
    GameObject* copy = Instantiate(original->gameObject(), original->transform()->parent());
    copy->name = "_" + original->gameObject()->name;
    copy->transform()->SetPosition(original->transform()->position() + offset);
    auto* lr = copy->GetComponent<LineRenderer>();
    if (lr->material) lr->material = std::make_shared<Material>(*lr->material);
    return lr;
}

void Scene_LinesRoad::Start() {
    asource = SceneMusic();
    for (LineRenderer* l :
         {line.get(), leftLine.get(), highLine.get(), leftHighLine.get(), lowLine.get(), leftLowLine.get()}) {
        // A missing line ends the setup before any copy exists; Animate then finds null lines and
        // returns as well.
        if (!l) return;
        // At rest every line lies flat along its curve.
        const float side = l == leftLine.get() || l == leftHighLine.get() || l == leftLowLine.get() ? -1.0f : 1.0f;
        // Point 10 of a right line lies at x 5, z -2; left lines mirror x.
        l->SetPositionCount(kPoints);
        for (int i = 0; i < kPoints; ++i)
            l->SetPosition(i, Vector3(side * 0.5f * i, 0, -static_cast<float>(i * i) / 50.0f));
    }
    _line = Copy(line.get(), Vector3(0, -3, 0));
    _leftLine = Copy(leftLine.get(), Vector3(0, -3, 0));
    _highLine = Copy(highLine.get(), Vector3(0, 6, 0));
    _leftHighLine = Copy(leftHighLine.get(), Vector3(0, 6, 0));
    _lowLine = Copy(lowLine.get(), Vector3(0, -1, 0));
    _leftLowLine = Copy(leftLowLine.get(), Vector3(0, -1, 0));
    rollDir = random.value() == 1.0f ? 1 : -1;
    if (rollingStuff) {
        const int n = rollingStuff->childCount();
        for (int k = 0; k < n; ++k) {
            Transform* square = rollingStuff->GetChild(k);
            square->SetLocalPosition(Vector3(0, 0, 10.0f * k));
            square->SetLocalEulerAngles(Vector3(-90, 90, -90));
            SetEmission(OwnMaterial(square, 1), Color::black());
            SetEmission(OwnMaterial(square, 2), Color::black());
        }
        // One angle per square, kept between frames; Animate stops at the shorter of the two
        // lists.
        rollingSquaresAngles.assign(static_cast<std::size_t>(n), 0.0f);
    }
}

// When the music stops, the stage keeps its last shape.
void Scene_LinesRoad::Update() {
    if (Plays(asource.get())) Animate();
}

void Scene_LinesRoad::Animate() {
    // The order matters: four lines per family (main, high, low), the two originals before their
    // two copies. The glow and width loops index by it.
    LineRenderer* lines[12] = {line.get(),     leftLine.get(),     _line.get(),     _leftLine.get(),
                               highLine.get(), leftHighLine.get(), _highLine.get(), _leftHighLine.get(),
                               lowLine.get(),  leftLowLine.get(),  _lowLine.get(),  _leftLowLine.get()};
    for (LineRenderer* l : lines)
        if (!l || !l->material) return;
    ReadSpectrum(asource.get(), data, 0.5f);
    const float loudness = Sum(data), high = Sum(data, 13, 63), low = Sum(data, 0, 3);
    // Holds one loudness per frame, newest at the back, and no more than the lines have points.
    if (volumeLs.size() >= static_cast<std::size_t>(kPoints)) volumeLs.pop_front();
    volumeLs.push_back(loudness);

    const float x = line->transform()->localScale().x;
    // The scale rises quickly and falls slowly. At loudness 1 the target is 4.5, so 2 becomes 3.25
    // in one frame; back in silence 4.5 only drops to 4.45.
    float target = 2 + 2.5f * loudness;
    if (x > target) target = x - (x - target) / 25;
    const Vector3 scale((target + x) / 2, 2, 2);
    for (LineRenderer* l : lines) l->transform()->SetLocalScale(scale);

    const int held = static_cast<int>(volumeLs.size());
    // Point 0 shows the newest loudness and each further point an older one, so a beat runs
    // outwards by one point per frame. Points without history yet stay flat.
    for (int i = 0; i < kPoints && i < held; ++i) {
        float h[7];
        h[0] = volumeLs[static_cast<std::size_t>(held - 1 - i)];
        for (int j = 1; j < 7; ++j) {
            const int at = held - 1 - i - j;
            // Where the history is too short, the point's own loudness fills the gap.
            h[j] = at >= 0 ? volumeLs[static_cast<std::size_t>(at)] : h[0];
        }
        const float px = 0.5f * static_cast<float>(i), pz = -static_cast<float>(i * i) / 50.0f;
        // Longer windows give smoother curves. At a steady loudness of 0.5, a is 4, b is 3 and c
        // is 4.
        const float a = 8 * (h[0] + h[1] + h[2] + h[3] + h[4] + h[5] + h[6]) / 7;
        const float b = 8 * 0.25f * (h[0] + h[1] + h[2]);
        const float c = 8 * 0.5f * (h[0] + h[1]);
        line->SetPosition(i, Vector3(px, a, pz));
        leftLine->SetPosition(i, Vector3(-px, a, pz));
        _line->SetPosition(i, Vector3(px, -b, pz));
        _leftLine->SetPosition(i, Vector3(-px, -b, pz));
        highLine->SetPosition(i, Vector3(px, b, pz));
        leftHighLine->SetPosition(i, Vector3(-px, b, pz));
        _highLine->SetPosition(i, Vector3(px, -a, pz));
        _leftHighLine->SetPosition(i, Vector3(-px, -a, pz));
        lowLine->SetPosition(i, Vector3(px, a, pz));
        leftLowLine->SetPosition(i, Vector3(-px, a, pz));
        _lowLine->SetPosition(i, Vector3(px, -c, pz));
        _leftLowLine->SetPosition(i, Vector3(-px, -c, pz));
    }

    // The previous glow is read back from the alpha of the main line's emission, where mainGlow
    // puts it; this line must therefore keep the undoubled colour. From 0 at loudness 1 the glow
    // goes to 0.5, then 0.75.
    float glow = (loudness + line->material->GetColor(Material::kEmissionColor).a) * 0.5f;
    // The negated test also turns a NaN into 0.
    if (!(glow > 0.2f)) glow = 0;
    glow = Mathf::Clamp01(glow);
    const Color mainGlow(9 * glow, 1.25f * glow, 0, glow), highGlow(high, high, 20 * high, glow),
        lowGlow(25 * low, 0, 0, glow);
    const Color glows[3] = {mainGlow, highGlow, lowGlow};
    for (int family = 0; family < 3; ++family)
        for (int k = 0; k < 4; ++k)
            SetEmission(lines[family * 4 + k]->material.get(), k < 2 ? glows[family] : glows[family] * 2);

    // Each width moves halfway to its band's level. Only the originals are read back, as the
    // copies are two or three times as wide.
    const float w = (line->startWidth + Mathf::Clamp01(loudness)) * 0.5f;
    const float wh = (highLine->startWidth + Mathf::Clamp01(high)) * 0.5f;
    const float wl = (lowLine->startWidth + Mathf::Clamp01(low)) * 0.5f;
    const float widths[3][2] = {{w, 2 * w}, {wh, 3 * wh}, {wl, 2 * wl}};
    for (int family = 0; family < 3; ++family)
        for (int k = 0; k < 4; ++k) lines[family * 4 + k]->SetWidth(widths[family][k < 2 ? 0 : 1]);

    // Strong high tones win over strong low ones; otherwise the colour dims with the loudness.
    // curColor covers a tenth of the gap per frame.
    const Color drift = high > 0.2f  ? Color::cyan() * 0.9f
                        : low > 0.2f ? Color(1, 0.05f, 0)
                                     : Color(0.9f, 0.2f, 0) * loudness;
    curColor = curColor + (drift - curColor) / 10;

    // One loud burst turns the roll only once: after a flip above 0.5 the loudness must fall below
    // 0.05 before the next flip.
    if (rollDirBlock) {
        if (loudness < 0.05f) rollDirBlock = false;
    } else if (loudness > 0.5f) {
        rollDir = -rollDir;
        rollDirBlock = true;
    }

    if (!rollingStuff) return;
    const int n = std::min(rollingStuff->childCount(), static_cast<int>(rollingSquaresAngles.size()));
    for (int k = 0; k < n; ++k) {
        float& angle = rollingSquaresAngles[static_cast<std::size_t>(k)];
        // The last argument grows by 25 per square and takes the roll's sign: square 3 gets 75 or
        // -75, square 0 gets 0.
        RollChild(rollingEmissionValue, angle, loudness, 150, static_cast<float>(k) * 25 * static_cast<float>(rollDir));
        Transform* square = rollingStuff->GetChild(k);
        // The roll is added to the base rotation that Start sets.
        square->SetLocalEulerAngles(Vector3(angle - 90, 90, -90));
        SetEmission(OwnMaterial(square, 1), curColor * 2);
        // The outer lip swaps red and blue and drops green, so it contrasts with the inner one.
        SetEmission(OwnMaterial(square, 2), Color(curColor.b, 0, curColor.r, 1) * 2);
    }
}

namespace {

LineRenderer* AddLine(const char* name, Transform* parent, Vector3 at, Color base) {
    GameObject* o = GameObject::Create(name, parent);
    o->transform()->SetLocalPosition(at);
    auto* lr = o->AddComponent<LineRenderer>();
    // Points in local space let the scale of the line and of its group stretch the curve.
    lr->useWorldSpace = false;
    lr->SetWidth(0.1f);
    // The widths follow the loudness (0 to 1); far out on the horizon they need to be wider.
    lr->widthMultiplier = 3.5f;
    lr->SetColors(base, base * 0.35f);
    lr->material = Glow(std::string(name) + " glow", Color::white(), Color::clear(), BlendMode::Additive);
    return lr;
}

}  // namespace

// Returns the root of the finished stage. All six lines must be linked here, or Start gives up
// early.
GameObject* BuildLinesRoad() {
    GameObject* root = GameObject::Create("Scene_LinesRoad");
    auto* stage = root->AddComponent<Scene_LinesRoad>();
    AddSky(root->transform(), StageMeshes::Sky::Dusk);

    // The lines draw the loudness a few units high; their group stretches them up to the horizon.
    GameObject* lines = GameObject::Create("Lines", root->transform());
    lines->transform()->SetLocalScale(Vector3(1, 4, 1));
    Transform* l = lines->transform();
    const Color mainBase(1.0f, 0.42f, 0.05f, 1), highBase(0.15f, 0.45f, 1.0f, 1), lowBase(1.0f, 0.08f, 0.2f, 1);
    // Left and right lines share one position; Start sends them apart by the sign of x.
    stage->line = AddLine("line", l, Vector3(0, -0.2f, 100), mainBase);
    stage->leftLine = AddLine("leftLine", l, Vector3(0, -0.2f, 100), mainBase);
    stage->highLine = AddLine("highLine", l, Vector3(0, 1.2f, 125), highBase);
    stage->leftHighLine = AddLine("leftHighLine", l, Vector3(0, 1.2f, 125), highBase);
    stage->lowLine = AddLine("lowLine", l, Vector3(0, -1.0f, 85), lowBase);
    stage->leftLowLine = AddLine("leftLowLine", l, Vector3(0, -1.0f, 85), lowBase);

    GameObject* rolling = GameObject::Create("rollingStuff", root->transform());
    rolling->transform()->SetLocalPosition(Vector3(0, 2.5f, 24));
    // The frames stand in the xy plane once their objects take the stage's base rotation.
    auto frame = StageMeshes::SquareFrame(Quaternion::Inverse(Quaternion::Euler(-90, 90, -90)), 0.03f);
    auto body = Glow("Square", Color(0.05f, 0.04f, 0.07f, 1), Color::black());
    auto inner = Glow("Square inner lip", Color(0.5f, 0.2f, 0.08f, 1), Color::black());
    auto outer = Glow("Square outer lip", Color(0.25f, 0.05f, 0.45f, 1), Color::black());
    // All squares receive the same three materials in this order; slots 1 and 2, the lips, are the
    // ones lit later through OwnMaterial.
    for (int k = 0; k < 12; ++k) {
        GameObject* square = GameObject::Create("Square " + std::to_string(k), rolling->transform());
        square->transform()->SetLocalScale(Vector3(15, 15, 15));
        AddRenderer(square, frame, {body, inner, outer});
    }
    stage->rollingStuff = rolling->transform();
    return root;
}

}  // namespace InGame::Game::Stages
