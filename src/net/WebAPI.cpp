/*
 * Talks to the game server over plain HTTP: downloads and unpacks maps, uploads and fetches
 * avatars and backgrounds, and sends the launch and map-played pings. Each call builds a request,
 * attaches its handlers and starts it, so results come back later through the callbacks. Pictures
 * of the logged-in player also go through a file cache, which LoadImage reads and GetPicture
 * fills. One shared state holds the download address template and the latest map download, which
 * is what CancelMapDownloading acts on.
 */
#include "net/WebAPI.h"

#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "maps/DatabaseManager.h"
#include "maps/ProjectManager.h"
#include "maps/TextureScale.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/UrlEncoder.h"
#include "platform/files/Files.h"
#include "platform/files/SafePath.h"
#include "platform/serial/Json.h"

namespace Web {

namespace fs = std::filesystem;
using DatabaseManagement::AmpRule;
using DatabaseManagement::EscapeQueryValue;
using platform::http::Request;
using platform::http::RequestState;

namespace {

struct State {
    std::optional<std::string> url_downloadProject;
    std::shared_ptr<Request> mapDownloadClient;
};

// A function-local static is built on first use, so the state is ready even for a caller that runs
// during static initialization.
State& S() {
    static State s;
    return s;
}

bool Online() { return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable; }

// Replaces only the first "{0}" and the first "{1}"; a text without a marker is left alone. With
// "A" and "B", "trackname={0}&nick={1}" becomes "trackname=A&nick=B".
std::string Fill(std::string text, const std::string& first, const std::string& second = {}) {
    if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, first);
    if (auto at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, second);
    return text;
}

const std::string& DownloadTemplate() {
    // Built once from the server address at the first download, then kept; a later change of
    // address is not seen until the state is reset.
    if (!S().url_downloadProject) S().url_downloadProject = WebAPI::Apibase() + "/Maps/Download?trackname={0}&nick={1}";
    return *S().url_downloadProject;
}

// The error code overload keeps a failed removal from throwing inside a completion handler.
void Remove(const std::string& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

WebAPI::Bytes ToBytes(const std::string& text) { return WebAPI::Bytes(text.begin(), text.end()); }

// An empty string means nobody is logged in; LoadImage relies on that.
std::string OwnNick() {
    auto account = GameNet::Payload::Account;
    return account ? account->Nick : std::string();
}

// Own pictures are cached, everyone else's fetched each time.
void GetPicture(const std::string& path, const std::string& cacheFile, const std::string& nick,
                std::function<void(const WebAPI::Bytes&)> callback, bool forceUpdate) {
    // Three outcomes: no value for someone else's nick, empty bytes for the own nick without a
    // readable cached picture, and otherwise the picture. Only the last can be answered without a
    // request.
    std::optional<WebAPI::Bytes> cached = WebAPI::LoadImage(cacheFile, nick);
    if (!forceUpdate && cached && !cached->empty()) {
        if (callback) callback(*cached);
        return;
    }
    // Decided now and captured, so an account change while the request runs does not alter whether
    // the picture is stored.
    bool own = cached.has_value();
    auto request = Request::Get(WebAPI::Apibase() + path + EscapeQueryValue(nick, AmpRule::Percent26));
    request->SetOnComplete([cacheFile, own, forceUpdate, callback = std::move(callback)](const Request& r) {
        // A failed request is only logged; the callback is not called, so a caller must not wait
        // for it.
        if (!r.ok()) {
            engine::Log::Warning("http", "Picture request failed: " + r.url() + ": " + r.error());
            return;
        }
        WebAPI::Bytes bytes = ToBytes(r.body());
        if (forceUpdate || own) {
            // A cache that cannot be written costs only the stored copy: the error is logged and
            // the callback below still gets the picture.
            try {
                fs::create_directories(fs::path(cacheFile).parent_path());
                platform::files::WriteAtomically(cacheFile, r.body(), platform::files::Flush::BySystem);
            } catch (const std::exception& e) {
                engine::Log::Error("http", std::string("Cannot keep the picture: ") + e.what());
            }
        }
        if (callback) callback(bytes);
    });
    platform::http::Start(request);
}

}  // namespace

std::string WebAPI::Apibase() { return GameNet::NetCore::Url_Server(); }

std::string WebAPI::AvatarCachePath() { return engine::Application::persistentDataPath() + "/data/account/avatar.pic"; }

std::string WebAPI::BackgroundCachePath() {
    return engine::Application::persistentDataPath() + "/data/account/background.pic";
}

std::shared_ptr<Request> WebAPI::mapDownloadClient() { return S().mapDownloadClient; }

void WebAPI::DownloadMap(const std::string& trackname, const std::string& nick, ProgressCallback progressCallback,
                         CompleteCallback completeCallback) {
    // Captures copies because it runs after DownloadMap has returned. The callback comes before
    // the statistics call.
    auto finish = [trackname, nick, completeCallback](DownloadCompleted notice) {
        if (completeCallback) completeCallback(notice);
        DatabaseManagement::DatabaseManager::SendStatistics(trackname, nick, -1,
                                                            DatabaseManagement::StatisticsKeyType::Download);
    };

    std::string target;
    // An exception from making the folder or joining the name becomes a failed notice instead of
    // reaching the caller.
    try {
        std::string temp = ProjectManagement::ProjectManager::TempFolder();
        fs::create_directories(temp);
        target = platform::files::JoinName(temp, trackname + ".krz");
    } catch (const std::exception& e) {
        std::string why = e.what();
        engine::Log::Error("http", "Download error\n" + why);
        // The queue waits for every download it starts, so even a refused one completes.
        engine::Dispatcher::Enqueue([finish, why] { finish(DownloadCompleted{false, why}); });
        return;
    }

    std::string url =
        Fill(DownloadTemplate(), EscapeQueryValue(trackname, AmpRule::Amp), EscapeQueryValue(nick, AmpRule::Amp));
    auto request = Request::Get(url);
    request->WriteToFile(target);
    // The request owns its progress handler, so capturing a shared pointer there would make the
    // request keep itself alive.
    std::weak_ptr<Request> weak = request;
    request->SetOnProgress([progressCallback, weak](const platform::http::Progress& p) {
        if (engine::Application::isQuitting()) {
            if (auto r = weak.lock()) r->Cancel();
            return;
        }
        if (progressCallback) progressCallback(p);
    });
    request->SetOnComplete([target, finish](const Request& r) {
        // While the application quits, nothing is unpacked or reported, and completeCallback is
        // not called.
        if (engine::Application::isQuitting()) return;
        DownloadCompleted notice;
        // Tested before the general failure, so a cancelled download sets its own flag and is
        // logged as information rather than as an error.
        if (r.state() == RequestState::Cancelled) {
            engine::Log::Info("http", "Download cancelled");
            Remove(target);
            notice.cancelled = true;
        } else if (!r.ok()) {
            engine::Log::Error("http", "Download error\n" + r.error());
            Remove(target);
            notice.error = r.error();
        } else {
            // The download counts as successful only once it is unpacked; an exception here
            // removes the file and is reported like a network error.
            try {
                ProjectManagement::ProjectManager::UnpackKrpFile(target);
            } catch (const std::exception& e) {
                engine::Log::Error("http", std::string("Download error\n") + e.what());
                Remove(target);
                notice.error = e.what();
            }
        }
        finish(notice);
    });
    // Stored before the start so it can be cancelled from then on. There is one slot: a second
    // download replaces the first here, and cancelling reaches only the newer one.
    S().mapDownloadClient = request;
    platform::http::Start(request);
}

void WebAPI::CancelMapDownloading() {
    if (S().mapDownloadClient) S().mapDownloadClient->Cancel();
}

void WebAPI::UploadAvatar(const std::string& nick, engine::Texture& tex, MessageCallback callback) {
    // Scales the caller's own texture, not a copy, before encoding it.
    Korvane::Utils::TextureScale::Bilinear(tex, 300, 300);
    auto png = tex.EncodeToPNG();
    SendFile(nick, Apibase() + url_uploadAvatar, png, "avatar.png", std::move(callback));
}

void WebAPI::UploadBackground(const std::string& nick, const engine::Texture& tex, MessageCallback callback) {
    auto png = tex.EncodeToPNG();
    SendFile(nick, Apibase() + Fill(url_uploadBackground, EscapeQueryValue(nick, AmpRule::Percent26)), png,
             "background.png", std::move(callback));
}

void WebAPI::SendFile(const std::string& nick, const std::string& url, const Bytes& bytes, const std::string& filename,
                      MessageCallback callback) {
    std::vector<platform::http::FormPart> parts;
    parts.push_back({"nick", nick, std::nullopt, ""});
    // The server has always been sent this content type for the file, not the picture's own.
    parts.push_back({"file", std::string(bytes.begin(), bytes.end()), filename, "multipart/form-data"});
    auto request = Request::PostForm(url, std::move(parts));
    request->SetOnComplete([callback = std::move(callback)](const Request& r) {
        // A failed request that has a body goes on to be parsed, since the body may hold the
        // server's message. Without a body, or with one that does not parse, the callback is not
        // called.
        if (!r.ok() && r.body().empty()) {
            engine::Log::Error("http", r.url() + " => " + r.error());
            return;
        }
        OperationMessage message;
        try {
            message = OperationMessage::FromJson(platform::json::Parse(r.body()));
        } catch (const std::exception& e) {
            engine::Log::Error("http",
                               r.url() + " => not an operation message (" + e.what() + "): " + r.body().substr(0, 200));
            return;
        }
        // The reply may carry the whole account; the log gets only its verdict.
        OperationMessage logged(message.Type, message.Message);
        engine::Log::Info("http", r.url() + " => " + platform::json::Dump(logged.ToJson()));
        if (callback) callback(message);
    });
    platform::http::Start(request);
}

// Goes through the overload for bytes without forcing an update, so the own avatar may come from
// the cache file.
void WebAPI::GetAvatar(const std::string& nick, std::function<void(std::shared_ptr<engine::Texture>)> callback) {
    GetAvatar(
        nick,
        [callback = std::move(callback)](const Bytes& bytes) {
            auto texture = ProjectManagement::ProjectManager::LoadTexture(std::span(bytes.data(), bytes.size()));
            if (callback) callback(texture);
        },
        false);
}

void WebAPI::GetAvatar(const std::string& nick, std::function<void(const Bytes&)> callback, bool forceUpdate) {
    GetPicture("/WebAPI/GetAvatar?nick=", AvatarCachePath(), nick, std::move(callback), forceUpdate);
}

void WebAPI::GetBackground(const std::string& nick, std::function<void(const Bytes&)> callback, bool forceUpdate) {
    GetPicture("/WebAPI/GetBackground?nick=", BackgroundCachePath(), nick, std::move(callback), forceUpdate);
}

std::optional<WebAPI::Bytes> WebAPI::LoadImage(const std::string& filepath, const std::string& nick) {
    std::string own = OwnNick();
    // The empty check matters: with nobody logged in, an empty nick would otherwise match and be
    // treated as the own one.
    if (own.empty() || own != nick) return std::nullopt;
    try {
        auto content = platform::files::ReadAll(filepath);
        // A missing or unreadable file gives empty bytes rather than no value, so GetPicture still
        // knows the nick is the own one and stores what it fetches.
        return content ? ToBytes(*content) : Bytes();
    } catch (const std::exception& e) {
        engine::Log::Error("http", e.what());
        return Bytes();
    }
}

void WebAPI::OnGameLaunch() {
    if (!Online()) return;
    const std::string& data = engine::Application::persistentDataPath();
    // Either session file is enough to choose the address for a known player; with neither, the
    // anonymous one is used. No completion handler is set, so the answer is ignored.
    bool hasSession =
        platform::files::Exists(data + "/session.txt") || platform::files::Exists(data + "/data/account/.session");
    platform::http::Start(Request::Get(Apibase() + (hasSession ? url_onGameLaunch : url_onGameLaunchAnonim)));
}

void WebAPI::OnMapPlayed(bool approved) {
    platform::http::Start(Request::Get(Apibase() + Fill(url_onMapPlayed, approved ? "True" : "False")));
}

// Drops the address template and the reference to the last download, so the next download builds
// the template again.
void WebAPI::ResetForTests() { S() = State(); }

namespace {
const engine::StaticServices::Registration registration("web api", engine::StaticServices::Stage::Game,
                                                        &WebAPI::ResetForTests);
}  // namespace

}  // namespace Web
