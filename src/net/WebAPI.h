#pragma once
// The game server's plain HTTP endpoints outside the maps database: map archive downloads, the
// players' avatar and background pictures (the logged-in player's own cached on disk), their
// uploads, and two usage pings. Everything is started on the main thread and completes there.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "net/records/AccountRecords.h"
#include "platform/http/Http.h"

namespace Web {

struct DownloadCompleted {
    bool cancelled = false;
    std::optional<std::string> error;  // none: the map is in the maps folder
    bool succeeded() const { return !cancelled && !error; }
};

class WebAPI {
public:
    static constexpr const char* url_uploadAvatar = "/WebAPI/UploadAvatar";
    static constexpr const char* url_getAvatar = "/WebAPI/GetAvatar?nick={0}";
    static constexpr const char* url_uploadBackground = "/WebAPI/UploadBackground?nick={0}";
    static constexpr const char* url_getBackground = "/WebAPI/GetBackground?nick={0}";
    static constexpr const char* url_onGameLaunch = "/Account/OnGameLaunch";
    static constexpr const char* url_onGameLaunchAnonim = "/Account/OnGameLaunch?anonim=true";
    static constexpr const char* url_onMapPlayed = "/Account/OnMapPlayed?approved={0}";

    using Bytes = std::vector<uint8_t>;
    using ProgressCallback = std::function<void(const platform::http::Progress&)>;
    using CompleteCallback = std::function<void(const DownloadCompleted&)>;
    using MessageCallback = std::function<void(const OperationMessage&)>;

    static std::string Apibase();

    // Downloads the archive into "/temp/" + track name + ".krz" and unpacks it into the maps
    // folder. The completion always comes, once: cancelled, failed (a failed transfer, an archive
    // that does not unpack or carries unsafe names: the file is deleted) or done; then the
    // download statistic is sent.
    static void DownloadMap(const std::string& trackname, const std::string& nick, ProgressCallback progressCallback,
                            CompleteCallback completeCallback);
    static void CancelMapDownloading();
    static std::shared_ptr<platform::http::Request> mapDownloadClient();

    static void UploadAvatar(const std::string& nick, engine::Texture& tex, MessageCallback callback);
    static void UploadBackground(const std::string& nick, const engine::Texture& tex, MessageCallback callback);
    static void SendFile(const std::string& nick, const std::string& url, const Bytes& bytes,
                         const std::string& filename, MessageCallback callback);

    static void GetAvatar(const std::string& nick, std::function<void(std::shared_ptr<engine::Texture>)> callback);
    static void GetAvatar(const std::string& nick, std::function<void(const Bytes&)> callback, bool forceUpdate);
    static void GetBackground(const std::string& nick, std::function<void(const Bytes&)> callback, bool forceUpdate);
    // The cached bytes for the logged-in player's own nick (empty when the file is missing);
    // none for any other nick or when nobody is logged in.
    static std::optional<Bytes> LoadImage(const std::string& filepath, const std::string& nick);

    static void OnGameLaunch();
    static void OnMapPlayed(bool approved);

    static std::string AvatarCachePath();      // persistent data + "/data/account/avatar.pic"
    static std::string BackgroundCachePath();  // persistent data + "/data/account/background.pic"

    static void ResetForTests();
};

}  // namespace Web
