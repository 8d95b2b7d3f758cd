/*
 * Delivers cover and avatar pictures to their images through one queue that downloads one picture
 * at a time. RunQueue answers requests from the memory cache, for covers also from the project
 * manager, and otherwise starts a download and returns. OnDataDownloaded then applies the result,
 * drops the request and runs the queue again. The queue, both caches and the busy flag are shared
 * static state without a lock, so calls and completions must not overlap on different threads.
 */
#include "maps/CoversManager.h"

#include <algorithm>
#include <optional>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "maps/DatabaseManager.h"
#include "maps/ProjectManager.h"
#include "platform/http/Http.h"

namespace CoversManagement {

namespace {

struct State {
    std::vector<CoversManager::Package> requests;  // the head is the request being served
    std::optional<std::string> apibase;
    std::map<std::string, CachedRequestPackage> playersAvatarsCache;
    std::map<std::string, CachedRequestPackage> mapsCoversCache;
    std::shared_ptr<platform::http::Request> client;
    bool isDownloading = false;
};

State& S() {
    static State s;
    return s;
}

const std::string& Apibase() {
    // Asked for once and then kept until the state is reset, so a later change of the server
    // address is not picked up.
    if (!S().apibase) S().apibase = DatabaseManagement::DatabaseManager::ServerUrl();
    return *S().apibase;
}

// The cache that holds a request's picture and its key there.
std::map<std::string, CachedRequestPackage>& CacheOf(const BasicRequestPackage& p, std::string& key) {
    // Covers are keyed by trackname alone; the nick goes just into the URL.
    if (auto* cover = dynamic_cast<const CoverRequestPackage*>(&p)) {
        key = cover->trackname;
        return S().mapsCoversCache;
    }
    // Whatever is not a cover is taken for an avatar, so a third kind of package needs its own
    // branch before this cast.
    key = static_cast<const AvatarRequestPackage&>(p).nick;
    return S().playersAvatarsCache;
}

TexturePtr Cached(const BasicRequestPackage& p) {
    std::string key;
    auto& cache = CacheOf(p, key);
    auto it = cache.find(key);
    return it == cache.end() ? nullptr : it->second.texture;
}

void Store(const BasicRequestPackage& p, TexturePtr texture) {
    std::string key;
    auto& cache = CacheOf(p, key);
    cache[key] = CachedRequestPackage(std::move(texture));
}

void Remove(const CoversManager::Package& p) {
    auto& r = S().requests;
    // Compares shared pointers, not contents: two requests for the same picture stay separate
    // entries. A package that is already gone from the queue is ignored.
    auto it = std::find(r.begin(), r.end(), p);
    if (it != r.end()) r.erase(it);
}

bool Online() { return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable; }

}  // namespace

TexturePtr CoversManager::DefaultTexture;

void BasicRequestPackage::Apply(const TexturePtr& texture) {
    // The image may be gone by the time the picture arrives; the callback is still called then.
    if (engine::ui::RawImage* image = targetImage.get()) image->texture = texture;
    if (callback) callback(texture);
}

std::string CoverRequestPackage::GetUrl() const {
    using DatabaseManagement::AmpRule;
    using DatabaseManagement::EscapeQueryValue;
    // An "&" inside a name would end the query value early, so it is sent as %26.
    return "/Database/GetCover?trackname=" + EscapeQueryValue(trackname, AmpRule::Percent26) +
           "&nick=" + EscapeQueryValue(nick, AmpRule::Percent26);
}

std::string AvatarRequestPackage::GetUrl() const {
    return "/WebAPI/GetAvatar?nick=" +
           DatabaseManagement::EscapeQueryValue(nick, DatabaseManagement::AmpRule::Percent26);
}

TexturePtr CoversManager::DefaultPicture() {
    return DefaultTexture ? DefaultTexture : ProjectManagement::ProjectManager::defaultTrackTexture;
}

void CoversManager::AddPackage(Package package) {
    if (!package) return;
    S().requests.push_back(std::move(package));
    RunQueue();
}

void CoversManager::AddMapPackage(engine::Ref<engine::ui::RawImage> image, const std::string& trackname,
                                  const std::string& mapperNick, std::function<void(TexturePtr)> callback) {
    AddPackage(
        std::make_shared<CoverRequestPackage>(std::move(image), trackname, mapperNick, false, std::move(callback)));
}

void CoversManager::AddAvatarPackage(engine::Ref<engine::ui::RawImage> image, const std::string& playerNick,
                                     bool priority) {
    AddPackage(std::make_shared<AvatarRequestPackage>(std::move(image), playerNick, priority));
}

void CoversManager::AddPackages(const std::vector<Package>& packages) {
    // The whole batch is queued before the queue runs, so a priority package at its end can still
    // go first. Adding them one by one could start a download for the first.
    for (const auto& p : packages)
        if (p) S().requests.push_back(p);
    RunQueue();
}

void CoversManager::ClearPackages(const std::vector<engine::ui::RawImage*>& images) {
    auto& r = S().requests;
    // The request being downloaded stays: its answer still has to arrive somewhere.
    auto first = S().isDownloading && !r.empty() ? r.begin() + 1 : r.begin();
    // With a, b and c queued and a downloading, clearing the images of a and c leaves a and b. The
    // head is the one in flight because additions go to the back and sorting happens just between
    // downloads.
    r.erase(std::remove_if(first, r.end(),
                           [&](const Package& p) {
                               return std::find(images.begin(), images.end(), p->targetImage.rawPointer()) !=
                                      images.end();
                           }),
            r.end());
}

void CoversManager::ClearAll() {
    // isDownloading is left set here: the cancelled request's completion clears it, and packages
    // added in the meantime wait for that.
    if (!S().requests.empty() && S().client) S().client->Cancel();
    S().requests.clear();
}

void CoversManager::RunQueue() {
    State& s = S();
    while (!s.requests.empty() && !s.isDownloading) {
        // Priority packages move to the front and both groups keep their order: a, B, c, D with B
        // and D as priority becomes B, D, a, c. The loop condition keeps this from moving a head
        // that is being downloaded.
        std::stable_partition(s.requests.begin(), s.requests.end(), [](const Package& p) { return p->priority; });
        // A copy of the shared pointer keeps the package alive after it is erased from the queue,
        // and the completion handler below captures it too.
        Package head = s.requests.front();
        std::string url = Apibase() + head->GetUrl();

        TexturePtr texture = Cached(*head);
        if (!texture) {
            // Covers can come from the project manager without a download; avatars go straight on
            // to the network.
            if (auto* cover = dynamic_cast<CoverRequestPackage*>(head.get()))
                texture = ProjectManagement::ProjectManager::LoadCoverOrNull(cover->trackname);
        }
        if (texture) {
            head->Apply(texture);
            // Storing it lets the next request for the same key skip the loading step.
            Store(*head, texture);
            Remove(head);
            continue;
        }
        if (Online()) {
            auto request = platform::http::Request::Get(url);
            request->SetOnComplete([head](const platform::http::Request& r) { OnDataDownloaded(r, head); });
            s.client = request;
            // The flag and the client are set before Start because the completion clears both. Set
            // afterwards, a completion arriving during Start would leave the queue marked busy for
            // good.
            s.isDownloading = true;
            platform::http::Start(request);
            return;
        }
        // Offline, the default picture is shown but not cached, so a later request tries again.
        // The loop goes on and empties the queue this way.
        head->Apply(DefaultPicture());
        Remove(head);
    }
}

void CoversManager::OnDataDownloaded(const platform::http::Request& request, const Package& package) {
    State& s = S();
    // Cleared first, because the RunQueue calls below do nothing while it is set.
    s.isDownloading = false;
    // The address check keeps a late completion from dropping the handle of a newer request.
    if (s.client.get() == &request) s.client.reset();
    // A cancelled download applies nothing and removes nothing, as ClearAll has already emptied
    // the queue. Running the queue starts whatever was added since.
    if (request.state() == platform::http::RequestState::Cancelled) {
        RunQueue();
        return;
    }
    // A failed download is logged and dropped from the queue: the image keeps what it showed and
    // the callback is not called.
    if (!request.ok()) {
        engine::Log::Error("maps", "Picture download failed for " + request.url() + ": " + request.error());
    } else if (request.body().empty()) {
        package->Apply(DefaultPicture());
        Store(*package, nullptr);
    } else {
        const auto* bytes = reinterpret_cast<const uint8_t*>(request.body().data());
        TexturePtr texture = ProjectManagement::ProjectManager::LoadTexture(std::span(bytes, request.body().size()));
        if (texture) {
            package->Apply(texture);
            Store(*package, texture);
        } else {
            // Not a picture: shown as the default, and asked for again next time.
            package->Apply(DefaultPicture());
        }
    }
    // Reached after success and failure alike; a package left at the head would be requested again
    // by the next line.
    Remove(package);
    RunQueue();
}

std::size_t CoversManager::WaitingCount() { return S().requests.size(); }
bool CoversManager::IsDownloading() { return S().isDownloading; }
const std::map<std::string, CachedRequestPackage>& CoversManager::playersAvatarsCache() {
    return S().playersAvatarsCache;
}
const std::map<std::string, CachedRequestPackage>& CoversManager::mapsCoversCache() { return S().mapsCoversCache; }

void CoversManager::ResetForTests() {
    // The cancel has to come first, since replacing the state drops the handle to the running
    // request.
    if (S().client) S().client->Cancel();
    S() = State();
    DefaultTexture.reset();
}

namespace {
const engine::StaticServices::Registration registration("covers manager", engine::StaticServices::Stage::Game,
                                                        &CoversManager::ResetForTests);
}  // namespace

}  // namespace CoversManagement
