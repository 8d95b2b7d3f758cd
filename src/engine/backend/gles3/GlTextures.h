#pragma once
// Engine textures on the GPU: uploaded on first use and again whenever their revision changes.
// The GL object lives in the texture's gpuHandle, so it goes when the texture goes.
#include "engine/render/Texture.h"

namespace engine::gles3 {

// Binds nothing; returns the GL name of the up-to-date texture object (0 for null).
unsigned int UploadTexture(const Texture* texture);

// After the context is gone, texture objects are only forgotten, never deleted.
void SetGlContextAlive(bool alive);

}  // namespace engine::gles3
