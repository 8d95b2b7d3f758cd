#pragma once
// What the UI hands to a renderer each frame: coloured, textured quads in screen pixels (origin at
// the lower-left corner, y up) and the clip and stencil-mask changes between them. Quads that share
// a clip and mask state share a batch; within a batch up to kTexturesPerBatch textures are bound at
// once, so a list of rows with pictures and texts is a handful of batches, not one per widget.
#include <cstdint>
#include <vector>

#include "engine/render/Texture.h"

namespace engine::ui {

struct UiVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    Color32 color;
    float textureSlot = 0;  // 0: colour only; 1..kTexturesPerBatch: the batch's texture
};

struct ClipRect {
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool operator==(const ClipRect&) const = default;
};

struct DrawBatch {
    enum class Kind {
        Quads,     // draws, tested against the current stencil depth
        MaskPush,  // draws the quads into the stencil only, one level deeper
        MaskPop,   // draws the quads into the stencil only, one level back
    };
    Kind kind = Kind::Quads;
    std::vector<const Texture*> textures;  // slot k + 1 samples textures[k]
    std::uint32_t firstIndex = 0, indexCount = 0;
    bool clipped = false;
    ClipRect clip;
    int stencilDepth = 0;      // stencil value the quads must match
    bool outsideMask = false;  // the quads show only where the stencil differs (a cut-out)
};

class DrawList {
public:
    static constexpr int kTexturesPerBatch = 8;

    void Clear();
    // A quad from four corners (lower-left, lower-right, upper-right, upper-left) and the texture
    // coordinates of the lower-left and upper-right corners. A null texture draws the colour only.
    void AddQuad(const Texture* texture, const float (&corners)[4][2], float u0, float v0, float u1, float v1,
                 Color32 color);
    void AddRect(const Texture* texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                 Color32 color);
    // Free-form triangles (lines, filled pictures); three vertices each.
    void AddTriangles(const Texture* texture, const std::vector<UiVertex>& vertices);

    // Clipping to a rectangle (intersected with the current clip) until the matching pop.
    void PushClip(ClipRect rect);
    void PopClip();
    // Between BeginMask and EndMask the quads shape the stencil mask; they are drawn again by
    // PopMask to take the level back.
    void BeginMask();
    void EndMask();
    void PopMask();
    // Between these, quads show only outside the current mask (a picture with a hole cut by it).
    void BeginOutsideMask() { outsideMask_ = true; }
    void EndOutsideMask() { outsideMask_ = false; }

    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    const std::vector<DrawBatch>& batches() const { return batches_; }
    std::size_t quadCount() const { return quadCount_; }

private:
    float SlotFor(const Texture* texture);
    DrawBatch& Current(DrawBatch::Kind kind);
    void StartBatch(DrawBatch::Kind kind);

    std::vector<UiVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<DrawBatch> batches_;
    std::vector<ClipRect> clips_;
    struct Mask {
        std::uint32_t firstVertex, vertexCount, firstIndex, indexCount;
        std::vector<const Texture*> textures;
    };
    std::vector<Mask> masks_;
    bool writingMask_ = false;
    bool outsideMask_ = false;
    int stencilDepth_ = 0;
    std::size_t quadCount_ = 0;
};

}  // namespace engine::ui
