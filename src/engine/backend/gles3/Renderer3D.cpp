/*
 * Draws a gathered scene: background first, then lit meshes, then strips, sweeps and particles,
 * which are turned into coloured triangles on the CPU and share one dynamic buffer. With bloom on,
 * all of this goes to an offscreen target and ApplyBloom combines it into the framebuffer that was
 * bound when Draw began. Mesh buffers are cached in meshes_ and rebuilt when a mesh's version
 * changes. The passes hand GL state to one another, above all depth test, depth writes and the
 * active texture unit, so their order in Draw matters.
 */
#include "engine/backend/gles3/Renderer3D.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/backend/gles3/GlProgram.h"
#include "engine/backend/gles3/GlTextures.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/SceneGather.h"

namespace engine::gles3 {
namespace {

// The untransformed position is passed on in vLocal, so the dissolve cells stick to the object
// while it moves or turns.
const char* kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out vec3 vLocal;
out vec4 vColor;
out vec2 vUv;
void main() {
    vNormal = uNormalMatrix * aNormal;
    vLocal = aPosition;
    vColor = aColor;
    vUv = aUv;
    gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
}
)";

// Built twice: with DISSOLVE, cells of the object's own space vanish once the threshold passes
// their random value; without it nothing is discarded, so hidden pixels are never shaded.
const char* kLitFragmentBody = R"(
precision highp float;
in vec3 vNormal;
in vec3 vLocal;
in vec4 vColor;
in vec2 vUv;
uniform vec4 uColor;
uniform vec4 uEmission;
uniform float uThreshold;
uniform vec3 uLightDirection;
uniform sampler2D uTexture;
uniform float uTextured;
out vec4 fragColor;
float cellNoise(vec3 p) {
    p = fract(p * 0.3183099 + vec3(0.71, 0.113, 0.419));
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
void main() {
#if DISSOLVE
    if (cellNoise(floor(vLocal * 12.0)) < uThreshold) discard;
#endif
    float diffuse = max(dot(normalize(vNormal), -uLightDirection), 0.0);
    vec4 base = uColor * vColor * mix(vec4(1.0), texture(uTexture, vUv), uTextured);
    fragColor = vec4(base.rgb * (0.45 + 0.55 * diffuse) + uEmission.rgb, base.a);
}
)";

// Positions arrive in world space, so there is no model matrix; strips, sweeps and particles are
// all built that way.
const char* kUnlitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* kUnlitFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// A triangle that covers the screen, made from the vertex number alone.
const char* kFullscreenVertex = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// On screen vUv.y runs from 0 at the bottom edge to 1 at the top, although the triangle itself
// reaches 2.
const char* kSkyFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform vec4 uTop;
uniform vec4 uBottom;
out vec4 fragColor;
void main() { fragColor = mix(uBottom, uTop, clamp(vUv.y, 0.0, 1.0)); }
)";

// Keeps the hue and scales by how far the strongest channel exceeds the threshold: (0.9, 0.45, 0)
// with threshold 0.6 is multiplied by 0.3 / 0.9 and becomes (0.3, 0.15, 0). The 0.0001 prevents a
// division by zero on black.
const char* kBrightFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uSource;
uniform float uThreshold;
out vec4 fragColor;
void main() {
    vec3 c = texture(uSource, vUv).rgb;
    float brightness = max(c.r, max(c.g, c.b));
    fragColor = vec4(c * max(brightness - uThreshold, 0.0) / max(brightness, 0.0001), 1.0);
}
)";

// One direction of a separable blur; uStep is one texel along x or y. The offsets fall between
// texels, so linear filtering blends two at each fetch and five fetches cover nine texels. The
// weights add up to about 1, which keeps the brightness.
const char* kBlurFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;
out vec4 fragColor;
void main() {
    vec3 sum = texture(uSource, vUv).rgb * 0.227027;
    sum += texture(uSource, vUv + uStep * 1.3846).rgb * 0.316216;
    sum += texture(uSource, vUv - uStep * 1.3846).rgb * 0.316216;
    sum += texture(uSource, vUv + uStep * 3.2308).rgb * 0.070270;
    sum += texture(uSource, vUv - uStep * 3.2308).rgb * 0.070270;
    fragColor = vec4(sum, 1.0);
}
)";

// The bloom is added to the scene, so it can only brighten, and the sum is capped at 1. The alpha
// written is 1 whatever the scene target holds.
const char* kCompositeFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform float uIntensity;
out vec4 fragColor;
void main() {
    vec3 c = texture(uScene, vUv).rgb + texture(uBloom, vUv).rgb * uIntensity;
    fragColor = vec4(min(c, vec3(1.0)), 1.0);
}
)";

// A name the linked program does not use gives -1, and glUniform calls ignore that location. This
// lets both lit variants share the same setup code even though only one reads uThreshold.
GLint U(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

void SetColor(GLint location, Color c) { glUniform4f(location, c.r, c.g, c.b, c.a); }

// Sets the blend state only; depth writes are left to the callers. Additive keeps the destination
// at full weight, so overlapping additive surfaces give the same sum in either order, apart from
// clamping.
void SetBlend(BlendMode blend) {
    switch (blend) {
        case BlendMode::Opaque:
            glDisable(GL_BLEND);
            break;
        case BlendMode::Transparent:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
    }
}

// The alpha a surface is drawn with: its colour's, times "_Alpha" when set.
float Alpha(const Material& m) {
    const float alpha = m.color().a;
    return m.HasProperty(Material::kAlpha) ? alpha * m.GetFloat(Material::kAlpha) : alpha;
}

// Appends seven floats, position then colour. The attribute pointers of dynamicVao_ and the vertex
// count in DrawDynamic depend on this layout.
void PushVertex(std::vector<float>& out, Vector3 p, Color c) {
    out.insert(out.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a});
}

}  // namespace

// When Init fails, the half-built renderer is destroyed here. Its destructor copes because GL
// ignores the name 0 in delete calls.
std::unique_ptr<Renderer3D> Renderer3D::Create() {
    std::unique_ptr<Renderer3D> renderer(new Renderer3D());
    if (!renderer->Init()) return nullptr;
    return renderer;
}

bool Renderer3D::Init() {
    // GLSL requires #version ahead of everything else, so the shared body has none and each
    // variant puts it in front together with its DISSOLVE value.
    const std::string plain = std::string("#version 300 es\n#define DISSOLVE 0\n") + kLitFragmentBody;
    const std::string dissolving = std::string("#version 300 es\n#define DISSOLVE 1\n") + kLitFragmentBody;
    litProgram_ = BuildProgram(kLitVertex, plain.c_str(), "3D renderer", "lit");
    dissolveProgram_ = BuildProgram(kLitVertex, dissolving.c_str(), "3D renderer", "lit with dissolve");
    unlitProgram_ = BuildProgram(kUnlitVertex, kUnlitFragment, "3D renderer", "unlit");
    skyProgram_ = BuildProgram(kFullscreenVertex, kSkyFragment, "3D renderer", "sky");
    brightProgram_ = BuildProgram(kFullscreenVertex, kBrightFragment, "3D renderer", "bright pass");
    blurProgram_ = BuildProgram(kFullscreenVertex, kBlurFragment, "3D renderer", "blur");
    compositeProgram_ = BuildProgram(kFullscreenVertex, kCompositeFragment, "3D renderer", "composite");
    // Tested only after all the programs have been tried, so one start logs every shader that does
    // not build.
    if (!litProgram_ || !dissolveProgram_ || !unlitProgram_ || !skyProgram_ || !brightProgram_ || !blurProgram_ ||
        !compositeProgram_)
        return false;
    // The full-screen passes read no vertex attributes, as their corners come from gl_VertexID. An
    // array object of their own keeps them independent of the one last bound.
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &dynamicVao_);
    glGenBuffers(1, &dynamicVbo_);
    glBindVertexArray(dynamicVao_);
    // glVertexAttribPointer records the buffer bound at that moment, so dynamicVbo_ must be bound
    // before the pointers are set.
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

// Needs the context to be current. Targets that were never created still hold the name 0, which GL
// skips.
Renderer3D::~Renderer3D() {
    for (auto& [key, gpu] : meshes_) {
        glDeleteVertexArrays(1, &gpu.vao);
        glDeleteBuffers(1, &gpu.vbo);
        glDeleteBuffers(1, &gpu.ibo);
    }
    for (Target* t : {&scene_, &bright_, &blur_}) {
        glDeleteFramebuffers(1, &t->framebuffer);
        glDeleteTextures(1, &t->texture);
        glDeleteRenderbuffers(1, &t->depth);
    }
    glDeleteBuffers(1, &dynamicVbo_);
    glDeleteVertexArrays(1, &dynamicVao_);
    glDeleteVertexArrays(1, &emptyVao_);
    for (GLuint p :
         {litProgram_, dissolveProgram_, unlitProgram_, skyProgram_, brightProgram_, blurProgram_, compositeProgram_})
        glDeleteProgram(p);
}

// Returns the GPU copy of a mesh, building it on first use and again when its version differs. It
// unbinds the vertex array after building, so callers bind gpu.vao afterwards.
Renderer3D::GpuMesh& Renderer3D::Upload(const MeshPtr& mesh) {
    GpuMesh& gpu = meshes_[mesh.get()];
    // The key is a bare address, which a new mesh can receive after an old one is freed. Comparing
    // the weak reference as well as the version keeps the old mesh's buffers from being drawn for
    // the new one.
    if (gpu.version == mesh->version() && !gpu.source.expired() && gpu.source.lock() == mesh) return gpu;
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
    }
    gpu.source = mesh;
    gpu.version = mesh->version();
    std::vector<float> interleaved;
    // Twelve floats per vertex: position at 0, normal at 3, colour at 6 and uv at 10. The stride
    // and the pointer offsets below must follow any change here.
    interleaved.reserve(mesh->vertices.size() * 12);
    for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
        const Vector3 p = mesh->vertices[i];
        // Attribute arrays may be shorter than the positions. Missing normals point up, missing
        // colours are white, which leaves the material colour unchanged in the shader, and missing
        // uvs are the default Vector2.
        const Vector3 n = i < mesh->normals.size() ? mesh->normals[i] : Vector3::up();
        const Color c = i < mesh->colors.size() ? mesh->colors[i] : Color::white();
        const Vector2 uv = i < mesh->uv.size() ? mesh->uv[i] : Vector2();
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a, uv.x, uv.y});
    }
    std::vector<std::uint32_t> indices;
    gpu.ranges.clear();
    for (const auto& sub : mesh->submeshes) {
        // Submeshes share one index buffer, and each range holds its first index and count: sizes
        // 36 and 6 give (0, 36) and (36, 6). An empty submesh keeps its entry, so ranges and
        // submeshes use the same numbering.
        gpu.ranges.emplace_back(indices.size(), sub.size());
        indices.insert(indices.end(), sub.begin(), sub.end());
    }
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(10 * sizeof(float)));
    glBindVertexArray(0);
    return gpu;
}

void Renderer3D::Draw(const SceneFrame& frame, int width, int height) {
    // The counters restart even when the size is empty and nothing gets drawn.
    stats_ = {};
    if (width <= 0 || height <= 0) return;
    // Meshes whose last owner let go leave the GPU too.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // The cache holds weak references, so it does not keep a mesh alive; its GL objects are
        // released at the next Draw after the last owner is gone.
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    GLint output = 0;
    // The caller's framebuffer need not be 0, so it is remembered before bloom redirects the
    // drawing, and ApplyBloom writes the result to it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &output);
    const bool bloom = frame.bloom.intensity > 0.0f;
    stats_.bloom = bloom;
    if (bloom) {
        EnsureTarget(scene_, width, height, true);
        glBindFramebuffer(GL_FRAMEBUFFER, scene_.framebuffer);
    }
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    // Only depth is cleared, since the background covers every colour pixel. The clear obeys the
    // depth mask, which is why the passes turn depth writes back on when they end.
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawBackground(frame.background);

    // The projection comes from a copy of the camera that carries the size being drawn. The same
    // copy travels in sized, so the passes and the matrix agree.
    CameraProjection camera = frame.camera;
    camera.pixelWidth = static_cast<float>(width);
    camera.pixelHeight = static_cast<float>(height);
    const Matrix4x4 viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
    SceneFrame sized = frame;
    sized.camera = camera;
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so of two surfaces at the same depth the one drawn later shows.
    glDepthFunc(GL_LEQUAL);
    DrawMeshes(sized, viewProjection);
    // Strips, sweeps and particles are still tested against the meshes but write no depth, so they
    // do not cut holes into one another.
    glDepthMask(GL_FALSE);
    DrawStrips(sized, viewProjection);
    DrawSweeps(sized, viewProjection);
    DrawParticles(sized, viewProjection);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // Depth test and blending have to be off by now: the bloom passes draw full-screen triangles
    // that must replace every pixel.
    if (bloom) ApplyBloom(frame.bloom, static_cast<unsigned int>(output), width, height);
    glBindVertexArray(0);
    glUseProgram(0);
}

void Renderer3D::DrawMainCamera(int width, int height) {
    // Without a main camera nothing is drawn and the counters of the last Draw remain.
    if (const Camera* camera = Camera::main()) Draw(GatherScene(*camera), width, height);
}

// A plain colour goes through the gradient program with both ends equal. Disabling the depth test
// also stops depth writes, so the triangle cannot hide the meshes that follow.
void Renderer3D::DrawBackground(const Background& background) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    const bool gradient = background.kind == Background::Kind::Gradient;
    glUseProgram(skyProgram_);
    SetColor(U(skyProgram_, "uTop"), gradient ? background.top : background.color);
    SetColor(U(skyProgram_, "uBottom"), gradient ? background.bottom : background.color);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Gathers one item for each visible submesh, sorts the items and draws them in that order. Program
// changes are skipped between neighbours that use the same variant.
void Renderer3D::DrawMeshes(const SceneFrame& frame, const Matrix4x4& viewProjection) {
    struct Item {
        const MeshDraw* draw;
        std::size_t submesh;
        const Material* material;
        float depth;
    };
    std::vector<Item> items;
    const Vector3 forward = frame.camera.rotation * Vector3::forward();
    for (const MeshDraw& draw : frame.meshes) {
        if (!draw.mesh || draw.materials.empty()) continue;
        const Vector3 at = draw.localToWorld.GetPosition();
        // Depth is measured along the view direction to the object's origin, so all submeshes of
        // one draw share it, and large or interlocking see-through objects are ordered only by
        // that point.
        const float depth = Vector3::Dot(at - frame.camera.position, forward);
        for (std::size_t s = 0; s < draw.mesh->submeshes.size(); ++s) {
            // The last material serves any submesh beyond the list: three submeshes with two
            // materials use 0, 1 and 1.
            const Material* m = draw.materials[std::min(s, draw.materials.size() - 1)].get();
            // A see-through surface with no alpha adds nothing to the picture.
            if (m && (m->blend == BlendMode::Opaque || Alpha(*m) > 0)) items.push_back({&draw, s, m, depth});
        }
    }
    // Opaque first, near to far so that hidden pixels are not shaded, then the see-through ones far
    // to near.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        // The queue outranks the opaque rule, so a see-through material in a lower queue is drawn
        // before an opaque one in a higher queue. The sort is stable, so items that tie keep the
        // order in which they were gathered.
        if (a.material->renderQueue != b.material->renderQueue)
            return a.material->renderQueue < b.material->renderQueue;
        const bool opaqueA = a.material->blend == BlendMode::Opaque, opaqueB = b.material->blend == BlendMode::Opaque;
        if (opaqueA != opaqueB) return opaqueA;
        return opaqueA ? a.depth < b.depth : a.depth > b.depth;
    });
    struct Lit {
        GLuint program;
        GLint model, normalMatrix, color, emission, threshold, textured;
    };
    // This is the direction in which the light travels, mostly downwards; the shader negates it to
    // face the source.
    const Vector3 light = Vector3(0.3f, -0.8f, 0.5f).normalized();
    // Sets what is the same for all items of a frame. GL keeps uniform values per program, so they
    // survive the switches in the loop, and the locations are looked up once per frame instead of
    // once per item.
    auto prepare = [&](GLuint program) {
        glUseProgram(program);
        glUniformMatrix4fv(U(program, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
        glUniform3f(U(program, "uLightDirection"), light.x, light.y, light.z);
        glUniform1i(U(program, "uTexture"), 0);
        return Lit{program,
                   U(program, "uModel"),
                   U(program, "uNormalMatrix"),
                   U(program, "uColor"),
                   U(program, "uEmission"),
                   U(program, "uThreshold"),
                   U(program, "uTextured")};
    };
    const Lit plain = prepare(litProgram_), dissolving = prepare(dissolveProgram_);
    // No program is named 0, so the first item always selects its own; prepare has left the
    // dissolve program in use.
    GLuint current = 0;
    glActiveTexture(GL_TEXTURE0);
    for (const Item& item : items) {
        GpuMesh& gpu = Upload(item.draw->mesh);
        const auto [first, count] = gpu.ranges[item.submesh];
        if (count == 0) continue;
        const bool dissolves = item.material->HasProperty(Material::kThreshold);
        const Lit& lit = dissolves ? dissolving : plain;
        if (lit.program != current) {
            glUseProgram(lit.program);
            current = lit.program;
        }
        const Matrix4x4& m = item.draw->localToWorld;
        // The inverse transpose keeps normals perpendicular under uneven scaling: a scale of (2,
        // 1, 1) multiplies a normal's x by 0.5. The nine values are the upper 3x3 part, column by
        // column, without the translation.
        const Matrix4x4 n = m.inverse().transpose();
        const float n3[9] = {n.m[0], n.m[1], n.m[2], n.m[4], n.m[5], n.m[6], n.m[8], n.m[9], n.m[10]};
        glUniformMatrix4fv(lit.model, 1, GL_FALSE, m.m);
        glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, n3);
        Color c = item.material->color();
        c.a = Alpha(*item.material);
        SetColor(lit.color, c);
        SetColor(lit.emission, item.material->GetColor(Material::kEmissionColor));
        if (dissolves) glUniform1f(lit.threshold, item.material->GetFloat(Material::kThreshold));
        // Without a texture the name is 0, and uTextured at 0 makes the shader use white instead
        // of the sample.
        const GLuint texture = UploadTexture(item.material->mainTexture.get());
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1f(lit.textured, texture ? 1.0f : 0.0f);
        SetBlend(item.material->blend);
        // See-through surfaces leave depth alone, so whatever is drawn later behind them still
        // appears.
        glDepthMask(item.material->blend == BlendMode::Opaque ? GL_TRUE : GL_FALSE);
        glBindVertexArray(gpu.vao);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(first * sizeof(std::uint32_t)));
        ++stats_.meshDraws;
    }
    glDepthMask(GL_TRUE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Draws world-space triangles given as seven floats per vertex. Each call overwrites the start of
// the same buffer; earlier draws are unaffected because GL carries out commands in order.
void Renderer3D::DrawDynamic(const std::vector<float>& vertices, BlendMode blend, const Matrix4x4& viewProjection) {
    if (vertices.empty()) return;
    glUseProgram(unlitProgram_);
    glUniformMatrix4fv(U(unlitProgram_, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
    SetBlend(blend);
    glBindVertexArray(dynamicVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    const std::size_t bytes = vertices.size() * sizeof(float);
    if (bytes > dynamicBytes_) {
        // Growth at least doubles: from 1000 bytes, a need of 1200 reserves 2000 and a need of
        // 5000 reserves 5000.
        dynamicBytes_ = std::max(bytes, dynamicBytes_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dynamicBytes_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 7));
}

void Renderer3D::DrawStrips(const SceneFrame& frame, const Matrix4x4& viewProjection) {
    const Vector3 eye = frame.camera.position;
    for (const StripDraw& strip : frame.strips) {
        const auto& pts = strip.points;
        if (pts.size() < 2) continue;
        // Each point gets a cross-piece across the ribbon, turned towards the camera; GL lines are
        // one pixel at most on many drivers.
        std::vector<Vector3> left(pts.size()), right(pts.size());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            // The direction at a point runs from its predecessor to its successor, which smooths
            // the corners. At the ends the point itself replaces the missing neighbour.
            const Vector3 prev = pts[i == 0 ? 0 : i - 1].position, next = pts[std::min(i + 1, pts.size() - 1)].position;
            Vector3 tangent = (next - prev).normalized();
            Vector3 side = Vector3::Cross(tangent, (eye - pts[i].position).normalized()).normalized();
            // A ribbon that runs straight towards the eye has no usable cross product, so a fixed
            // direction keeps its width from collapsing.
            if (side.sqrMagnitude() < 1e-8f) side = Vector3::right();
            left[i] = pts[i].position - side * (pts[i].width * 0.5f);
            right[i] = pts[i].position + side * (pts[i].width * 0.5f);
        }
        std::vector<float> v;
        // Each segment takes two triangles, that is six vertices of seven floats: four points make
        // three segments and 126 floats.
        v.reserve((pts.size() - 1) * 6 * 7);
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const Color a = pts[i].color, b = pts[i + 1].color;
            PushVertex(v, left[i], a);
            PushVertex(v, right[i], a);
            PushVertex(v, right[i + 1], b);
            PushVertex(v, left[i], a);
            PushVertex(v, right[i + 1], b);
            PushVertex(v, left[i + 1], b);
        }
        DrawDynamic(v, strip.blend, viewProjection);
        ++stats_.stripDraws;
    }
}

// Joins each pair of neighbouring edges with a quad from base to tip, blending their colours
// across it. Culling is off, so the surface shows from both sides.
void Renderer3D::DrawSweeps(const SceneFrame& frame, const Matrix4x4& viewProjection) {
    for (const SweepDraw& sweep : frame.sweeps) {
        const auto& e = sweep.edges;
        if (e.size() < 2) continue;
        std::vector<float> v;
        v.reserve((e.size() - 1) * 6 * 7);
        for (std::size_t i = 0; i + 1 < e.size(); ++i) {
            PushVertex(v, e[i].base, e[i].color);
            PushVertex(v, e[i].tip, e[i].color);
            PushVertex(v, e[i + 1].tip, e[i + 1].color);
            PushVertex(v, e[i].base, e[i].color);
            PushVertex(v, e[i + 1].tip, e[i + 1].color);
            PushVertex(v, e[i + 1].base, e[i + 1].color);
        }
        DrawDynamic(v, sweep.blend, viewProjection);
        ++stats_.sweepDraws;
    }
}

void Renderer3D::DrawParticles(const SceneFrame& frame, const Matrix4x4& viewProjection) {
    // All particles use the camera's own axes, so their quads lie parallel to the image plane
    // wherever they are. They are drawn in the order given, without sorting.
    const Vector3 right = frame.camera.rotation * Vector3::right();
    const Vector3 up = frame.camera.rotation * Vector3::up();
    for (const ParticleBatch& batch : frame.particles) {
        std::vector<float> v;
        v.reserve(batch.particles.size() * 6 * 7);
        for (const ParticleDraw& p : batch.particles) {
            // Half the size goes to each side, so a particle of size 2 reaches 1 unit from its
            // centre. Corners a, b, c and d run from bottom left to bottom right, top right and
            // top left.
            const Vector3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
            const Vector3 a = p.position - r - u, b = p.position + r - u, c = p.position + r + u,
                          d = p.position - r + u;
            PushVertex(v, a, p.color);
            PushVertex(v, b, p.color);
            PushVertex(v, c, p.color);
            PushVertex(v, a, p.color);
            PushVertex(v, c, p.color);
            PushVertex(v, d, p.color);
        }
        stats_.particleQuads += static_cast<int>(batch.particles.size());
        DrawDynamic(v, batch.blend, viewProjection);
    }
}

// Creates the target on first use and reallocates its storage when the size changes. It leaves the
// framebuffer bound only when it did some work, so callers bind it themselves afterwards.
void Renderer3D::EnsureTarget(Target& target, int width, int height, bool withDepth) {
    if (target.framebuffer && target.width == width && target.height == height) return;
    if (!target.framebuffer) {
        glGenFramebuffers(1, &target.framebuffer);
        glGenTextures(1, &target.texture);
        // The depth buffer is named only on creation, so a target must be requested with the same
        // withDepth each time.
        if (withDepth) glGenRenderbuffers(1, &target.depth);
    }
    target.width = width;
    target.height = height;
    glBindTexture(GL_TEXTURE_2D, target.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has a single level, and the default minifying filter expects mipmaps. Linear
    // filtering is also what the blur offsets rely on, and clamping stops the blur from fetching
    // colour from the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    if (withDepth) {
        glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    }
    // An incomplete framebuffer is reported, but drawing continues.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("sdl", "3D renderer: bloom framebuffer is incomplete");
}

void Renderer3D::ApplyBloom(const Bloom& bloom, unsigned int outputFramebuffer, int width, int height) {
    // Half the size makes the blur cheaper and wider on screen: 1280 x 720 becomes 640 x 360. The
    // lower limit keeps a one-pixel side from becoming 0.
    const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
    EnsureTarget(bright_, w, h, false);
    EnsureTarget(blur_, w, h, false);
    glBindVertexArray(emptyVao_);
    glActiveTexture(GL_TEXTURE0);

    glBindFramebuffer(GL_FRAMEBUFFER, bright_.framebuffer);
    glViewport(0, 0, w, h);
    glUseProgram(brightProgram_);
    glUniform1i(U(brightProgram_, "uSource"), 0);
    glUniform1f(U(brightProgram_, "uThreshold"), bloom.threshold);
    glBindTexture(GL_TEXTURE_2D, scene_.texture);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    glUseProgram(blurProgram_);
    glUniform1i(U(blurProgram_, "uSource"), 0);
    const GLint step = U(blurProgram_, "uStep");
    // The horizontal pass goes from bright_ to blur_ and the vertical pass back again, because a
    // texture must not be sampled while it is being written. The result ends up in bright_.
    glBindFramebuffer(GL_FRAMEBUFFER, blur_.framebuffer);
    glUniform2f(step, 1.0f / static_cast<float>(w), 0.0f);
    glBindTexture(GL_TEXTURE_2D, bright_.texture);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindFramebuffer(GL_FRAMEBUFFER, bright_.framebuffer);
    glUniform2f(step, 0.0f, 1.0f / static_cast<float>(h));
    glBindTexture(GL_TEXTURE_2D, blur_.texture);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    glBindFramebuffer(GL_FRAMEBUFFER, outputFramebuffer);
    // The viewport returns to full size here, and linear filtering stretches the half-size bloom
    // over it.
    glViewport(0, 0, width, height);
    glUseProgram(compositeProgram_);
    glUniform1i(U(compositeProgram_, "uScene"), 0);
    glUniform1i(U(compositeProgram_, "uBloom"), 1);
    glUniform1f(U(compositeProgram_, "uIntensity"), bloom.intensity);
    glBindTexture(GL_TEXTURE_2D, scene_.texture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bright_.texture);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Both units are released so that scene_ and bright_ are not still bound for sampling when
    // they next become render targets. Unit 0 is left active for the code that follows.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace engine::gles3
