#pragma once
// Map covers and player avatars for lists: one queue of picture requests served one at a time,
// first from an in-memory cache, for covers then from the maps folder, else by downloading the
// picture from the game server (never two downloads at once). Priority requests go first.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace platform::http {
class Request;
}

namespace CoversManagement {

using TexturePtr = std::shared_ptr<engine::Texture>;

class BasicRequestPackage {
public:
    BasicRequestPackage(engine::Ref<engine::ui::RawImage> image, bool priority_,
                        std::function<void(TexturePtr)> callback_ = nullptr)
        : targetImage(std::move(image)), priority(priority_), callback(std::move(callback_)) {}
    virtual ~BasicRequestPackage() = default;

    // The path and query after the server's base URL.
    virtual std::string GetUrl() const = 0;
    // Sets the widget's texture when the widget still exists, then calls the callback.
    virtual void Apply(const TexturePtr& texture);

    engine::Ref<engine::ui::RawImage> targetImage;
    bool priority = false;
    std::function<void(TexturePtr)> callback;
};

class CoverRequestPackage : public BasicRequestPackage {
public:
    CoverRequestPackage(engine::Ref<engine::ui::RawImage> image, std::string trackname_, std::string nick_,
                        bool priority_ = false, std::function<void(TexturePtr)> callback_ = nullptr)
        : BasicRequestPackage(std::move(image), priority_, std::move(callback_)),
          trackname(std::move(trackname_)),
          nick(std::move(nick_)) {}
    std::string GetUrl() const override;
    std::string trackname;
    std::string nick;
};

class AvatarRequestPackage : public BasicRequestPackage {
public:
    AvatarRequestPackage(engine::Ref<engine::ui::RawImage> image, std::string nick_, bool priority_ = false,
                         std::function<void(TexturePtr)> callback_ = nullptr)
        : BasicRequestPackage(std::move(image), priority_, std::move(callback_)), nick(std::move(nick_)) {}
    std::string GetUrl() const override;
    std::string nick;
};

class CachedRequestPackage {
public:
    explicit CachedRequestPackage(TexturePtr texture_ = nullptr) : texture(std::move(texture_)) {}
    TexturePtr texture;
    bool isDefault() const { return texture == nullptr; }
};

class CoversManager {
public:
    using Package = std::shared_ptr<BasicRequestPackage>;

    static void AddPackage(Package package);
    static void AddMapPackage(engine::Ref<engine::ui::RawImage> image, const std::string& trackname,
                              const std::string& mapperNick, std::function<void(TexturePtr)> callback = nullptr);
    static void AddAvatarPackage(engine::Ref<engine::ui::RawImage> image, const std::string& playerNick, bool priority);
    static void AddPackages(const std::vector<Package>& packages);
    // Drops the waiting requests of these widgets.
    static void ClearPackages(const std::vector<engine::ui::RawImage*>& images);
    // Cancels the running download and empties the list; requests added after it are served as
    // soon as the cancelled download has ended.
    static void ClearAll();

    // The picture for a request that gets none: DefaultTexture when set, else the maps folder's
    // default track picture.
    static TexturePtr DefaultPicture();
    static TexturePtr DefaultTexture;

    // Read-outs for tests and benchmarks.
    static std::size_t WaitingCount();
    static bool IsDownloading();
    static const std::map<std::string, CachedRequestPackage>& playersAvatarsCache();
    static const std::map<std::string, CachedRequestPackage>& mapsCoversCache();

    static void ResetForTests();

private:
    static void RunQueue();
    static void OnDataDownloaded(const platform::http::Request& request, const Package& package);
};

}  // namespace CoversManagement
