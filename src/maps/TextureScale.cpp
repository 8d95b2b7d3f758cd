/*
 * Scales a texture on the CPU. Bilinear and Point both go through Scale, which copies the pixels
 * into a Job, works out the source step per target pixel and hands ranges of rows to worker
 * threads and the calling thread. They share the Job without a lock, since they read source and
 * write separate rows of destination. The texture is written after the workers are joined.
 */
#include "maps/TextureScale.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace Korvane::Utils {

namespace {

// Each resize has its own state, so two resizes on different threads do not mix.
struct Job {
    std::vector<engine::Color> source;
    std::vector<engine::Color> destination;
    int w = 0;   // source width
    int h = 0;   // source height
    int w2 = 0;  // new width
    // Source pixels per target pixel along the width: going from 4 to 8 wide gives 3 / 8 = 0.375
    // for bilinear and 4 / 8 = 0.5 for point.
    float ratioX = 0;
    float ratioY = 0;
};

engine::Color Lerp(const engine::Color& a, const engine::Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

void BilinearRows(Job& job, int from, int to) {
    for (int y = from; y < to; ++y) {
        int yFloor = static_cast<int>(std::floor(y * job.ratioY));
        // Keeps the second row inside the picture; at a height of 1 both rows are row 0.
        int yNext = std::min(yFloor + 1, job.h - 1);
        float yLerp = y * job.ratioY - yFloor;
        for (int x = 0; x < job.w2; ++x) {
            int xFloor = static_cast<int>(std::floor(x * job.ratioX));
            int xNext = std::min(xFloor + 1, job.w - 1);
            float xLerp = x * job.ratioX - xFloor;
            const auto& s = job.source;
            engine::Color top = Lerp(s[yFloor * job.w + xFloor], s[yFloor * job.w + xNext], xLerp);
            engine::Color bottom = Lerp(s[yNext * job.w + xFloor], s[yNext * job.w + xNext], xLerp);
            job.destination[y * job.w2 + x] = Lerp(top, bottom, yLerp);
        }
    }
}

void PointRows(Job& job, int from, int to) {
    for (int y = from; y < to; ++y) {
        // The clamp catches a float product that rounds up to the source height.
        int sy = std::min(static_cast<int>(std::floor(y * job.ratioY)), job.h - 1);
        for (int x = 0; x < job.w2; ++x) {
            int sx = std::min(static_cast<int>(std::floor(x * job.ratioX)), job.w - 1);
            job.destination[y * job.w2 + x] = job.source[sy * job.w + sx];
        }
    }
}

void Scale(engine::Texture& texture, int newWidth, int newHeight, bool bilinear) {
    if (newWidth < 1 || newHeight < 1) {
        engine::Log::Error(
            "maps", "Cannot resize a texture to " + std::to_string(newWidth) + " x " + std::to_string(newHeight));
        return;
    }
    Job job;
    job.w = texture.width();
    job.h = texture.height();
    job.w2 = newWidth;
    const auto& pixels = texture.GetPixels();
    job.source.reserve(pixels.size());
    for (const auto& p : pixels) job.source.emplace_back(p);
    job.destination.resize(static_cast<std::size_t>(newWidth) * newHeight);
    if (bilinear) {
        // A one-pixel side has no neighbour to blend towards: its ratio is 0.
        job.ratioX = job.w > 1 ? 1.0f / (static_cast<float>(newWidth) / static_cast<float>(job.w - 1)) : 0.0f;
        job.ratioY = job.h > 1 ? 1.0f / (static_cast<float>(newHeight) / static_cast<float>(job.h - 1)) : 0.0f;
    } else {
        job.ratioX = static_cast<float>(job.w) / static_cast<float>(newWidth);
        job.ratioY = static_cast<float>(job.h) / static_cast<float>(newHeight);
    }
    auto rows = bilinear ? &BilinearRows : &PointRows;

    int cores =
        TextureScale::SliceCount(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), newHeight);
    // The last slice takes the remainder: 10 rows in 4 slices give 0-2, 2-4 and 4-6 to workers and
    // 6-10 to the caller.
    int slice = newHeight / cores;
    std::vector<std::thread> workers;
    // std::ref shares the one Job; it lives on this stack frame, so the joins must come before the
    // function returns.
    for (int i = 0; i < cores - 1; ++i) workers.emplace_back(rows, std::ref(job), slice * i, slice * (i + 1));
    rows(job, slice * (cores - 1), newHeight);
    for (auto& t : workers) t.join();

    std::vector<engine::Color32> out;
    out.reserve(job.destination.size());
    for (const auto& c : job.destination) out.emplace_back(c);
    // The new pixels fit the new size, so the resize comes before them.
    texture.Resize(newWidth, newHeight);
    texture.SetPixels(std::move(out));
    texture.Apply();
}

}  // namespace

// At least 1, because Scale divides by it, and no more than the rows, so no slice is empty: 8
// cores and 3 rows give 3.
int TextureScale::SliceCount(int cores, int newHeight) { return std::max(1, std::min(cores, newHeight)); }

void TextureScale::Bilinear(engine::Texture& texture, int newWidth, int newHeight) {
    Scale(texture, newWidth, newHeight, true);
}

void TextureScale::Point(engine::Texture& texture, int newWidth, int newHeight) {
    Scale(texture, newWidth, newHeight, false);
}

}  // namespace Korvane::Utils
