/*
 * Clears the frame, lets the scene drawer paint into it and then draws the UI list on top with a
 * single program. DrawUi copies the whole list into one vertex and one index buffer, then walks
 * the batches and sets textures, scissor, stencil test and write masks for each. BeginFrame
 * records the window size in frame_, which DrawUi and ReadFrame rely on, so it has to come before
 * them. Init and the destructor also switch the context flag that the texture cache consults.
 */
#include "engine/backend/gles3/Renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/backend/gles3/GlProgram.h"
#include "engine/backend/gles3/GlTextures.h"
#include "engine/core/Log.h"

namespace engine::gles3 {
namespace {

// Pixel positions count from the bottom left corner: with uScreen.x at 800, an x of 200 becomes
// 200 / 800 * 2 - 1 = -0.5.
const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSlot;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vSlot;
void main() {
    vUv = aUv;
    vColor = aColor;
    vSlot = aSlot;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Sampler arrays may only be indexed by constants in GLSL ES 3.00, hence the ladder.
const char* kFragmentShader = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in float vSlot;
uniform sampler2D uTextures[8];
uniform float uAlphaCut;
out vec4 outColor;
void main() {
    vec4 texel = vec4(1.0);
    int slot = int(vSlot + 0.5);
    if (slot == 1) texel = texture(uTextures[0], vUv);
    else if (slot == 2) texel = texture(uTextures[1], vUv);
    else if (slot == 3) texel = texture(uTextures[2], vUv);
    else if (slot == 4) texel = texture(uTextures[3], vUv);
    else if (slot == 5) texel = texture(uTextures[4], vUv);
    else if (slot == 6) texel = texture(uTextures[5], vUv);
    else if (slot == 7) texel = texture(uTextures[6], vUv);
    else if (slot == 8) texel = texture(uTextures[7], vUv);
    outColor = texel * vColor;
    if (outColor.a < uAlphaCut) discard;
}
)";

}  // namespace

std::unique_ptr<Renderer> Renderer::Create(GlSurface& surface) {
    std::unique_ptr<Renderer> renderer(new Renderer(surface));
    if (!renderer->Init()) return nullptr;
    return renderer;
}

bool Renderer::Init() {
    SetGlContextAlive(true);
    program_ = BuildProgram(kVertexShader, kFragmentShader, "Renderer", "UI");
    if (!program_) return false;
    glUseProgram(program_);
    screenUniform_ = glGetUniformLocation(program_, "uScreen");
    alphaCutUniform_ = glGetUniformLocation(program_, "uAlphaCut");
    // Texture unit k serves vertex slot k + 1, because the fragment shader leaves slot 0 white for
    // untextured quads. Uniform calls act on the program in use, hence glUseProgram before them.
    GLint samplers[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    glUniform1iv(glGetUniformLocation(program_, "uTextures"), 8, samplers);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    auto stride = static_cast<GLsizei>(sizeof(ui::UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ui::UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ui::UiVertex, u)));
    glEnableVertexAttribArray(2);
    // The four colour bytes are normalised, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(ui::UiVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ui::UiVertex, textureSlot)));
    glBindVertexArray(0);
    // A GL error still pending from calls before Init makes it fail as well.
    return glGetError() == GL_NO_ERROR;
}

Renderer::~Renderer() {
    // Textures that outlive the renderer now drop their GL names without calling GL. The deletions
    // below still need the context to be current.
    SetGlContextAlive(false);
    if (program_) glDeleteProgram(program_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void Renderer::BeginFrame(Color clear) {
    frame_.width = window_.width();
    frame_.height = window_.height();
    glViewport(0, 0, frame_.width, frame_.height);
    // glClear obeys the scissor box and the write masks, so whatever earlier drawing left in them
    // has to be undone first.
    glDisable(GL_SCISSOR_TEST);
    glStencilMask(0xFF);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (sceneDrawer) sceneDrawer(frame_);
}

void Renderer::DrawUi(const ui::DrawList& list) {
    // Reset ahead of the early return, so an empty list reports zero draw calls rather than the
    // previous figures.
    stats_ = {};
    stats_.batches = static_cast<int>(list.batches().size());
    stats_.quads = list.quadCount();
    if (list.indices().empty()) return;

    glViewport(0, 0, frame_.width, frame_.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha gets its own factors so that coverage adds up: 0.5 drawn over 0.5 gives 0.5 + 0.5 *
    // 0.5 = 0.75, where the colour factors would leave 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(screenUniform_, static_cast<float>(frame_.width), static_cast<float>(frame_.height));
    glBindVertexArray(vao_);

    std::size_t vertexBytes = list.vertices().size() * sizeof(ui::UiVertex);
    std::size_t indexBytes = list.indices().size() * sizeof(std::uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    if (vertexBytes > vboBytes_) {
        // Twice the need is reserved, so a list that grows slowly does not reallocate every frame:
        // 1000 bytes reserve 2000, which then serve until a list exceeds them. The buffer never
        // shrinks.
        vboBytes_ = vertexBytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), list.vertices().data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    if (indexBytes > iboBytes_) {
        iboBytes_ = indexBytes * 2;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboBytes_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), list.indices().data());

    bool stencilOn = false;
    for (const ui::DrawBatch& batch : list.batches()) {
        if (batch.indexCount == 0) continue;
        for (std::size_t k = 0; k < batch.textures.size(); ++k) {
            // The unit is chosen before UploadTexture runs, because an upload binds on the active
            // unit and would otherwise displace the texture set for the previous slot.
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(k));
            glBindTexture(GL_TEXTURE_2D, UploadTexture(batch.textures[k]));
        }
        if (batch.clipped) {
            glEnable(GL_SCISSOR_TEST);
            // The box is rounded outwards to keep partly covered pixels: xMin 10.4 and xMax 20.2
            // give x = 10 and a width of 21 - 10 = 11. An inverted clip becomes an empty box, as
            // glScissor rejects negative sizes.
            int x = static_cast<int>(std::floor(batch.clip.xMin));
            int y = static_cast<int>(std::floor(batch.clip.yMin));
            int w = static_cast<int>(std::ceil(batch.clip.xMax)) - x;
            int h = static_cast<int>(std::ceil(batch.clip.yMax)) - y;
            glScissor(x, y, std::max(0, w), std::max(0, h));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // Mask batches need the test even at depth 0, since GL updates the stencil buffer only
        // while the test is enabled.
        bool needsStencil = batch.stencilDepth > 0 || batch.outsideMask || batch.kind != ui::DrawBatch::Kind::Quads;
        if (needsStencil != stencilOn) {
            if (needsStencil)
                glEnable(GL_STENCIL_TEST);
            else
                glDisable(GL_STENCIL_TEST);
            stencilOn = needsStencil;
        }
        switch (batch.kind) {
            case ui::DrawBatch::Kind::Quads:
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glStencilMask(0x00);
                // The stencil value of a pixel is the number of nested masks covering it. Quads
                // read it and leave it unchanged.
                glStencilFunc(batch.outsideMask ? GL_NOTEQUAL : GL_EQUAL, batch.stencilDepth, 0xFF);
                glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
                // No alpha falls below -1, so the shader discards nothing here.
                glUniform1f(alphaCutUniform_, -1.0f);
                break;
            case ui::DrawBatch::Kind::MaskPush:
            case ui::DrawBatch::Kind::MaskPop:
                // The mask's shape counts, not its colour; fully clear texels stay outside it.
                glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
                glStencilMask(0xFF);
                glStencilFunc(GL_EQUAL, batch.stencilDepth, 0xFF);
                // A push at depth 0 raises the covered pixels from 0 to 1, quads at depth 1 then
                // show only there, and a pop at depth 1 with the same shape brings them back to 0.
                glStencilOp(GL_KEEP, GL_KEEP, batch.kind == ui::DrawBatch::Kind::MaskPush ? GL_INCR : GL_DECR);
                glUniform1f(alphaCutUniform_, 0.01f);
                break;
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(batch.firstIndex) * sizeof(std::uint32_t)));
        ++stats_.drawCalls;
    }
    // A final mask batch leaves colour writes off and a final quad batch leaves stencil writes
    // off; GL code that runs next would inherit either.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
}

// Reads the framebuffer bound at the time, at the size recorded by BeginFrame. It has to run
// before EndFrame, since the back buffer's content is undefined after a swap.
std::shared_ptr<Texture> Renderer::ReadFrame() const {
    auto shot = std::make_shared<Texture>(frame_.width, frame_.height);
    std::vector<Color32> pixels(static_cast<std::size_t>(shot->width()) * shot->height());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, shot->width(), shot->height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // A frame on screen has no transparency of its own.
    for (Color32& p : pixels) p.a = 255;
    shot->SetPixels(std::move(pixels));
    return shot;
}

bool Renderer::WriteFramePNG(const std::string& path) const { return ReadFrame()->WritePNG(path); }

void Renderer::EndFrame() { window_.SwapBuffers(); }

}  // namespace engine::gles3
