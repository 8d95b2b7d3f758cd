/*
 * Keeps a GL texture object with each engine texture and brings it up to date on request.
 * UploadTexture compares the stored revision and filter with the texture's to decide whether the
 * pixels must be sent again. The context flag and generation, set through SetGlContextAlive,
 * decide whether a stored GL name may still be used or deleted.
 */
#include "engine/backend/gles3/GlTextures.h"

#include <GLES3/gl3.h>

#include <atomic>

namespace engine::gles3 {
namespace {

std::atomic<bool> contextAlive{false};
// Each new context gets a new generation; GL names of an older one mean nothing in it.
std::atomic<int> contextGeneration{0};

struct GpuTexture {
    GLuint name = 0;
    int generation = 0;
    std::uint64_t revision = 0;
    int width = 0, height = 0;
    TextureFilter filter = TextureFilter::Bilinear;
    // The handle can outlive its context, and the same number may then name another object, so
    // deletion needs a live context of the same generation.
    ~GpuTexture() {
        if (name && contextAlive && generation == contextGeneration) glDeleteTextures(1, &name);
    }
};

}  // namespace

void SetGlContextAlive(bool alive) {
    // Only the step from dead to alive counts as a new context; repeating true keeps the existing
    // GL names in use.
    if (alive && !contextAlive) ++contextGeneration;
    contextAlive = alive;
}

unsigned int UploadTexture(const Texture* constTexture) {
    if (!constTexture) return 0;
    auto* texture = const_cast<Texture*>(constTexture);
    auto* gpu = static_cast<GpuTexture*>(texture->gpuHandle.get());
    if (!gpu || gpu->generation != contextGeneration) {
        auto created = std::make_shared<GpuTexture>();
        created->generation = contextGeneration;
        glGenTextures(1, &created->name);
        gpu = created.get();
        texture->gpuHandle = created;
    }
    if (gpu->revision == texture->revision() && gpu->filter == texture->filter) return gpu->name;
    // An upload leaves the texture bound on the active unit, while the early return above binds
    // nothing, so callers bind the returned name themselves.
    glBindTexture(GL_TEXTURE_2D, gpu->name);
    GLint filter = texture->filter == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows are bottom-up in memory, which is the order GL takes them in.
    if (gpu->width == texture->width() && gpu->height == texture->height())
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->width(), texture->height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        texture->GetPixels().data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texture->GetPixels().data());
    gpu->width = texture->width();
    gpu->height = texture->height();
    gpu->revision = texture->revision();
    gpu->filter = texture->filter;
    return gpu->name;
}

}  // namespace engine::gles3
