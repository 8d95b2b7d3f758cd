#pragma once
// The phone's picture gallery and its image cropper, as the profile editor uses them: pick one
// file of a kind, then choose the part of the picture to keep. The desktop has neither: the
// gallery asks the chooser the game installs (a window where the player names a file by its
// path), or, without one, takes the file named by KORVANE_GALLERY_FILE; the cropper keeps the
// largest centred part that the crop's aspect limits allow, confirmed at once.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::device {

class GalleryPicker {
public:
    // The chosen file's path, or none when the player chose nothing.
    using Done = std::function<void(std::optional<std::string> path)>;
    using Chooser = std::function<void(const std::string& title, const std::string& mimeType, Done done)>;

    // One image file ("image/*"); `done` runs once, on the main thread.
    static void PickImage(const std::string& title, const std::string& mimeType, Done done);
    static void SetChooser(Chooser chooser);

    // What was asked since the last reset, one line per request.
    static const std::vector<std::string>& requests();
    static void ResetForTests();
};

struct CropSettings {
    // Width / height limits of the selection; 0 leaves that side free.
    float minAspectRatio = 0;
    float maxAspectRatio = 0;
    bool ovalSelection = false;
    // The result's pixels stay readable by the game (it encodes and uploads them).
    bool keepReadable = true;
};

// In pixels of the picture, from its lower-left corner.
struct CropRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const CropRect&) const = default;
};

class ImageCropper {
public:
    // The part to keep of a picture of that size, or none when the crop was cancelled.
    using Done = std::function<void(std::optional<CropRect> crop)>;
    using Cropper = std::function<void(int width, int height, const CropSettings& settings, Done done)>;

    static void Crop(int width, int height, const CropSettings& settings, Done done);
    // Replaces the desktop's centred crop (tests cancel with it).
    static void SetCropper(Cropper cropper);
    // The largest centred rectangle of the picture within the aspect limits.
    static CropRect CentredCrop(int width, int height, const CropSettings& settings);

    static void ResetForTests();
};

}  // namespace platform::device
