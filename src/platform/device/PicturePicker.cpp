/*
 * Answers requests for a picture and for a crop, either through a callback installed beforehand or
 * with a built-in fallback. Both classes keep their callbacks in one shared state, and each result
 * is handed to the caller's done function instead of being returned.
 */
#include "platform/device/PicturePicker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"

namespace platform::device {
namespace {

struct State {
    GalleryPicker::Chooser chooser;
    ImageCropper::Cropper cropper;
    std::vector<std::string> requests;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

void GalleryPicker::PickImage(const std::string& title, const std::string& mimeType, Done done) {
    S().requests.push_back("pick \"" + mimeType + "\": " + title);
    if (S().chooser) {
        // The chooser now owns done and has to call it; returning here keeps the fallback from
        // answering a second time.
        S().chooser(title, mimeType, std::move(done));
        return;
    }
    std::optional<std::string> path;
    if (const char* named = std::getenv("KORVANE_GALLERY_FILE"); named && *named) {
        std::error_code ec;
        // With the error_code overload a failed check counts as no file and does not throw.
        if (std::filesystem::is_regular_file(named, ec))
            path = named;
        else
            engine::Log::Warning("device", std::string("Gallery: KORVANE_GALLERY_FILE names no file: ") + named);
    } else {
        engine::Log::Info("device", "Gallery: this device has no picture gallery; nothing was chosen");
    }
    if (done) done(std::move(path));
}

void GalleryPicker::SetChooser(Chooser chooser) { S().chooser = std::move(chooser); }

const std::vector<std::string>& GalleryPicker::requests() { return S().requests; }

// Clears only the gallery's part of the shared state; the cropper is left installed.
void GalleryPicker::ResetForTests() {
    S().chooser = nullptr;
    S().requests.clear();
}

// Moves the picture's aspect to the nearest allowed one and shrinks one side to match. 1000 x 500
// with a maximum of 1 has aspect 2 and target 1, so the width becomes 500 and x becomes 250.
CropRect ImageCropper::CentredCrop(int width, int height, const CropSettings& settings) {
    // Sizes below 1 count as 1, which keeps the division below from dividing by zero.
    width = std::max(width, 1);
    height = std::max(height, 1);
    double aspect = static_cast<double>(width) / height;
    double target = aspect;
    if (settings.minAspectRatio > 0) target = std::max(target, static_cast<double>(settings.minAspectRatio));
    // Applied after the minimum, so the maximum wins if the two limits contradict each other.
    if (settings.maxAspectRatio > 0) target = std::min(target, static_cast<double>(settings.maxAspectRatio));
    CropRect crop{0, 0, width, height};
    if (target > aspect)  // too tall for the limits: cut the height
        crop.height = std::clamp(static_cast<int>(std::lround(width / target)), 1, height);
    else if (target < aspect)  // too wide: cut the width
        crop.width = std::clamp(static_cast<int>(std::lround(height * target)), 1, width);
    // An odd remainder leaves its extra pixel on the right or at the top: 5 wide cut to 2 gives x
    // = 1.
    crop.x = (width - crop.width) / 2;
    crop.y = (height - crop.height) / 2;
    return crop;
}

void ImageCropper::Crop(int width, int height, const CropSettings& settings, Done done) {
    if (S().cropper) {
        S().cropper(width, height, settings, std::move(done));
        return;
    }
    if (done) done(CentredCrop(width, height, settings));
}

void ImageCropper::SetCropper(Cropper cropper) { S().cropper = std::move(cropper); }

void ImageCropper::ResetForTests() { S().cropper = nullptr; }

namespace {
void ResetBoth() {
    GalleryPicker::ResetForTests();
    ImageCropper::ResetForTests();
}
const engine::StaticServices::Registration registration("picture gallery and cropper",
                                                        engine::StaticServices::Stage::Game, &ResetBoth);
}  // namespace

}  // namespace platform::device
