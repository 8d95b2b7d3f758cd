/*
 * Collects a frame's geometry into one vertex and one index array, cut into batches that each
 * cover a contiguous run of indices. Adding geometry first asks for a texture slot, which finds or
 * starts a batch matching the current clip, stencil and mask state. Changing the clip or the
 * outside-mask flag only alters that state, and the next geometry notices the difference; masks
 * start their batches at once. A mask must be begun, ended and popped in that order, with nested
 * masks popped innermost first.
 */
#include "engine/ui/DrawList.h"

#include <algorithm>

namespace engine::ui {

// Also drops clips and masks left unpopped, so a new frame starts from a neutral state.
void DrawList::Clear() {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    clips_.clear();
    masks_.clear();
    writingMask_ = false;
    outsideMask_ = false;
    stencilDepth_ = 0;
    quadCount_ = 0;
}

// Copies the state in force now, so later pushes and pops don't affect a batch already started.
// Its indices begin at the current end of the array, which is why it must start before any of its
// indices are added.
void DrawList::StartBatch(DrawBatch::Kind kind) {
    DrawBatch batch;
    batch.kind = kind;
    batch.firstIndex = static_cast<std::uint32_t>(indices_.size());
    batch.clipped = !clips_.empty();
    if (batch.clipped) batch.clip = clips_.back();
    batch.stencilDepth = stencilDepth_;
    batch.outsideMask = outsideMask_ && kind == DrawBatch::Kind::Quads;
    batches_.push_back(std::move(batch));
}

// Compares state only when geometry arrives, so a clip pushed and popped with nothing between
// costs no batch.
DrawBatch& DrawList::Current(DrawBatch::Kind kind) {
    bool clipped = !clips_.empty();
    if (batches_.empty()) {
        StartBatch(kind);
    } else {
        const DrawBatch& last = batches_.back();
        if (last.kind != kind || last.clipped != clipped || (clipped && !(last.clip == clips_.back())) ||
            last.stencilDepth != stencilDepth_ || last.outsideMask != (outsideMask_ && kind == DrawBatch::Kind::Quads))
            StartBatch(kind);
    }
    return batches_.back();
}

float DrawList::SlotFor(const Texture* texture) {
    DrawBatch::Kind kind = writingMask_ ? DrawBatch::Kind::MaskPush : DrawBatch::Kind::Quads;
    DrawBatch* batch = &Current(kind);
    // Colour-only geometry needs no slot and so joins even a batch whose textures are full. The
    // batch above still had to be brought up to date first.
    if (!texture) return 0;
    auto found = std::find(batch->textures.begin(), batch->textures.end(), texture);
    if (found != batch->textures.end()) return static_cast<float>(found - batch->textures.begin() + 1);
    // A ninth distinct texture starts a new batch with the same state, where it gets slot 1.
    // Earlier batches aren't searched, since adding to them would break the draw order.
    if (static_cast<int>(batch->textures.size()) == kTexturesPerBatch) {
        StartBatch(kind);
        batch = &batches_.back();
    }
    batch->textures.push_back(texture);
    return static_cast<float>(batch->textures.size());
}

void DrawList::AddQuad(const Texture* texture, const float (&c)[4][2], float u0, float v0, float u1, float v1,
                       Color32 color) {
    float slot = SlotFor(texture);
    auto base = static_cast<std::uint32_t>(vertices_.size());
    vertices_.push_back({c[0][0], c[0][1], u0, v0, color, slot});
    vertices_.push_back({c[1][0], c[1][1], u1, v0, color, slot});
    vertices_.push_back({c[2][0], c[2][1], u1, v1, color, slot});
    vertices_.push_back({c[3][0], c[3][1], u0, v1, color, slot});
    // Two triangles share the diagonal from corner 0 to corner 2: with base 8 the indices are 8,
    // 9, 10 and 8, 10, 11.
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + k);
    batches_.back().indexCount += 6;
    ++quadCount_;
}

void DrawList::AddRect(const Texture* texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                       float v1, Color32 color) {
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    AddQuad(texture, corners, u0, v0, u1, v1, color);
}

void DrawList::AddTriangles(const Texture* texture, const std::vector<UiVertex>& vertices) {
    if (vertices.size() < 3) return;
    float slot = SlotFor(texture);
    auto base = static_cast<std::uint32_t>(vertices_.size());
    // Leftover vertices that make no full triangle are dropped: 7 vertices give 6.
    std::size_t count = vertices.size() - vertices.size() % 3;
    for (std::size_t k = 0; k < count; ++k) {
        UiVertex v = vertices[k];
        v.textureSlot = slot;
        vertices_.push_back(v);
        indices_.push_back(base + static_cast<std::uint32_t>(k));
    }
    batches_.back().indexCount += static_cast<std::uint32_t>(count);
}

void DrawList::PushClip(ClipRect rect) {
    if (!clips_.empty()) {
        const ClipRect& outer = clips_.back();
        rect.xMin = std::max(rect.xMin, outer.xMin);
        rect.yMin = std::max(rect.yMin, outer.yMin);
        rect.xMax = std::min(rect.xMax, outer.xMax);
        rect.yMax = std::min(rect.yMax, outer.yMax);
    }
    // Rectangles that don't overlap would come out inverted, so they collapse to zero size: x
    // 0..10 inside 20..30 becomes 20..20. The empty clip is still pushed, to keep pushes and pops
    // paired.
    rect.xMax = std::max(rect.xMax, rect.xMin);
    rect.yMax = std::max(rect.yMax, rect.yMin);
    clips_.push_back(rect);
}

void DrawList::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
}

void DrawList::BeginMask() {
    writingMask_ = true;
    // A batch is forced even if the last one would match, so that this mask's shape never merges
    // with another's.
    StartBatch(DrawBatch::Kind::MaskPush);
    masks_.push_back(
        {static_cast<std::uint32_t>(vertices_.size()), 0, static_cast<std::uint32_t>(indices_.size()), 0, {}});
}

void DrawList::EndMask() {
    if (!writingMask_ || masks_.empty()) return;
    writingMask_ = false;
    Mask& mask = masks_.back();
    mask.indexCount = static_cast<std::uint32_t>(indices_.size()) - mask.firstIndex;
    mask.textures = batches_.back().textures;
    // Raised only after the shape is written: from depth 0 the push batch tests 0, the content
    // tests 1, the pop batch tests 1, and later quads test 0 again.
    ++stencilDepth_;
}

void DrawList::PopMask() {
    if (masks_.empty()) return;
    Mask mask = std::move(masks_.back());
    masks_.pop_back();
    --stencilDepth_;
    StartBatch(DrawBatch::Kind::MaskPop);
    DrawBatch& batch = batches_.back();
    batch.textures = mask.textures;
    // The pop batch tests against the level the push made.
    batch.stencilDepth = stencilDepth_ + 1;
    // Only the indices are repeated, at the end so that the batch stays contiguous; the vertices
    // are shared. Their texture slots are already fixed, hence the mask's own texture list above.
    for (std::uint32_t k = 0; k < mask.indexCount; ++k) indices_.push_back(indices_[mask.firstIndex + k]);
    batch.indexCount = mask.indexCount;
}

}  // namespace engine::ui
