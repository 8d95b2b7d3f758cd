/*
 * Answers the HTTP requests about maps, pictures and counters by checking their parameters and
 * passing them to the catalogue. AddMapsRoutes makes one shared Context and binds each path to a
 * handler through Route, which also turns an escaping exception into a logged error and a 500
 * answer. Text answers mark failure with an "[ERR] " prefix, picture uploads answer with an
 * OperationMessage, and missing pictures or covers give an empty text. The status code alone
 * therefore does not tell success from failure.
 */
#include "server/maps/MapsRoutes.h"

#include <charconv>
#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "net/records/AccountRecords.h"
#include "server/GameServer.h"
#include "server/HttpRoutes.h"
#include "server/Multipart.h"
#include "server/maps/MapsCatalogue.h"

namespace gameserver::maps {

namespace {

// 8 MiB, or 8388608 bytes; a picture of exactly this size is still accepted.
constexpr std::size_t kMaxPictureBytes = 8u * 1024 * 1024;

// The search goes on behind the inserted text, so a replacement that contains `what` is not
// replaced again and the loop ends. `what` must not be empty.
std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
    std::size_t at = 0;
    while ((at = text.find(what, at)) != std::string::npos) {
        text.replace(at, what.size(), with);
        at += with.size();
    }
    return text;
}

// The default status is 200, so with it only the prefix tells a client that the request failed.
HttpResponse Err(const std::string& message, int status = 200) {
    return HttpResponse::Text("[ERR] " + message, status);
}

// Capitalised as .NET writes a bool.
HttpResponse Truth(bool value) { return HttpResponse::Text(value ? "True" : "False"); }

HttpResponse Bytes(std::vector<uint8_t> bytes, std::string type) {
    HttpResponse r;
    r.contentType = std::move(type);
    r.body.assign(bytes.begin(), bytes.end());
    return r;
}

HttpResponse Message(OperationMessage::OperationType type, const std::string& text, int status = 200) {
    HttpResponse r = HttpResponse::JsonBody(OperationMessage(type, text).ToJson(), status);
    return r;
}

// The decoded value of a query parameter, or none.
std::optional<std::string> Value(const HttpRequest& request, std::string_view name) {
    // Names of tracks and players go through here because they may hold an escaped '&'; numbers
    // and statistic keys are read with Query directly.
    auto v = request.Query(name);
    if (!v) return std::nullopt;
    return UndoAmpEscapes(*v);
}

// Looks at the leading bytes only: the 8-byte PNG signature, or FF D8 for JPEG in data of at least
// 4 bytes. Data shorter than the signature simply fails to match. The casts are needed because a
// signed char would hold 0xFF as -1 and never equal it.
bool IsPicture(const std::string& data) {
    static const std::string png("\x89PNG\r\n\x1a\n", 8);
    return data.compare(0, png.size(), png) == 0 || (data.size() > 3 && static_cast<unsigned char>(data[0]) == 0xFF &&
                                                     static_cast<unsigned char>(data[1]) == 0xD8);
}

// One byte is enough to tell the two apart, because Upload lets only PNG and JPEG pictures into
// the store.
std::string PictureType(const std::vector<uint8_t>& bytes) {
    return !bytes.empty() && bytes[0] == 0x89 ? "image/png" : "image/jpeg";
}

// What all handlers share. It refers to the server without owning it, so the server must outlive
// the routes.
struct Context {
    GameServer& server;
    MapsCatalogue catalogue;
};

// A player's picture may be changed only while that player is logged in on the hub, since the
// form names its nick and carries nothing else to prove who sent it.
bool LoggedIn(const Context& c, const std::string& nick) {
    for (const auto& connection : c.server.hub().ConnectionSnapshot())
        if (connection.open && connection.account && *connection.account == nick) return true;
    return false;
}

// Takes a form with 'nick' and 'file' and stores the file only after each check has passed: form,
// nick, size, format, login. The first failing check decides the message and the status.
HttpResponse Upload(Context& c, const HttpRequest& request, PictureKind kind) {
    using Type = OperationMessage::OperationType;
    std::vector<FormField> fields;
    try {
        // A request without a content type reaches the parser as an empty one.
        fields = ParseMultipart(request.Header("content-type").value_or(""), request.body);
    } catch (const MultipartError& e) {
        return Message(Type::Fail, std::string("Bad upload: ") + e.what(), 400);
    }
    // These point into `fields`, which must not change while they are in use. When a field is
    // repeated, the first one counts.
    const FormField* nick = nullptr;
    const FormField* file = nullptr;
    for (const auto& f : fields) {
        if (f.name == "nick" && !nick) nick = &f;
        if (f.name == "file" && !file) file = &f;
    }
    if (!nick || !file) return Message(Type::Fail, "Bad upload: the form needs 'nick' and 'file'", 400);
    // A background upload may also name the nick in its address. If it does, both must agree; if
    // not, the form's nick stands alone.
    if (kind == PictureKind::Background) {
        auto queryNick = Value(request, "nick");
        if (queryNick && *queryNick != nick->data)
            return Message(Type::Fail, "Bad upload: the nick of the address and of the form differ", 400);
    }
    if (file->data.size() > kMaxPictureBytes) return Message(Type::Fail, "The picture is too large", 413);
    if (!IsPicture(file->data)) return Message(Type::Fail, "The file is not a PNG or JPEG picture", 400);
    if (!LoggedIn(c, nick->data)) return Message(Type::Fail, "Log in to change your pictures", 403);
    c.catalogue.SetPicture(nick->data, kind, std::vector<uint8_t>(file->data.begin(), file->data.end()));
    return Message(Type::Success, kind == PictureKind::Avatar ? "Avatar uploaded" : "Background uploaded");
}

HttpResponse Picture(Context& c, const HttpRequest& request, PictureKind kind) {
    auto nick = Value(request, "nick");
    // No nick and no stored picture both give an empty body with status 200, not an error.
    if (!nick) return HttpResponse::Text("", 200);
    auto bytes = c.catalogue.Picture(*nick, kind);
    if (!bytes) return HttpResponse::Text("", 200);
    // Taken before the bytes are moved away in the next statement; as an argument of the same call
    // it could see an empty vector.
    std::string type = PictureType(*bytes);
    return Bytes(std::move(*bytes), type);
}

using Handler = HttpResponse (*)(Context&, const HttpRequest&);

// Handlers are plain function pointers, so a lambda given here cannot capture and gets its state
// from the Context. Each route holds a share of that Context, which keeps it alive after
// AddMapsRoutes returns. The path is kept as a pointer and must live as long as the route, as a
// string literal does.
void Route(HttpRoutes& routes, const std::shared_ptr<Context>& c, const char* path, Handler handler) {
    routes.Add(path, HttpSyncHandler([c, handler, path](const HttpRequest& request) {
                   try {
                       return handler(*c, request);
                   } catch (const std::exception& e) {
                       // The cause goes to the log with the path, while the client gets only a
                       // general text.
                       engine::Log::Error("server", std::string(path) + ": " + e.what());
                       return Err("The server could not answer", 500);
                   }
               }));
}

// Sending an archive changes no counter; downloads are counted through the statistics route.
HttpResponse Download(Context& c, const HttpRequest& r) {
    auto track = Value(r, "trackname"), nick = Value(r, "nick");
    if (!track || !nick) return Err("trackname and nick are needed", 400);
    auto archive = c.catalogue.Archive(*track, *nick);
    if (!archive) return Err("Map not found", 404);
    HttpResponse response;
    response.contentType = "application/octet-stream";
    response.body = std::move(*archive);
    return response;
}

HttpResponse MapsWithResult(Context& c, const HttpRequest& r) {
    auto track = Value(r, "trackname");
    if (!track) return Err("trackname is needed", 400);
    auto maps = c.catalogue.MapsOfTrack(*track);
    // An unknown track is answered with status 200 and the error prefix, unlike the 404 of a
    // single unknown map.
    if (!maps) return Err("Group has been deleted");
    return HttpResponse::JsonBody(*maps);
}

HttpResponse GetMap(Context& c, const HttpRequest& r) {
    auto track = Value(r, "trackname"), nick = Value(r, "nick");
    if (!track || !nick) return Err("trackname and nick are needed", 400);
    auto map = c.catalogue.Map(*track, *nick);
    if (!map) return Err("Map not found", 404);
    return HttpResponse::JsonBody(*map);
}

HttpResponse Exists(Context& c, const HttpRequest& r) {
    auto track = Value(r, "trackname"), nick = Value(r, "nick");
    if (!track || !nick) return Err("trackname and nick are needed", 400);
    return Truth(c.catalogue.Exists(*track, *nick));
}

HttpResponse HasUpdate(Context& c, const HttpRequest& r) {
    auto track = Value(r, "trackname"), nick = Value(r, "nick"), ticksText = r.Query("utcTicks");
    if (!track || !nick || !ticksText) return Err("trackname, nick and utcTicks are needed", 400);
    int64_t ticks = 0;
    auto [end, ec] = std::from_chars(ticksText->data(), ticksText->data() + ticksText->size(), ticks);
    // The whole text must be a number: "12x" stops before the end, and an empty or overflowing
    // value sets the error code.
    if (ec != std::errc() || end != ticksText->data() + ticksText->size()) return Err("utcTicks is not a number", 400);
    return Truth(c.catalogue.HasUpdate(*track, *nick, ticks));
}

HttpResponse Statistics(Context& c, const HttpRequest& r) {
    auto track = Value(r, "trackname"), nick = Value(r, "nick"), idText = r.Query("difficultyId"), key = r.Query("key");
    if (!track || !nick || !idText || !key) return Err("trackname, nick, difficultyId and key are needed", 400);
    int id = 0;
    auto [end, ec] = std::from_chars(idText->data(), idText->data() + idText->size(), id);
    if (ec != std::errc() || end != idText->data() + idText->size()) return Err("difficultyId is not a number", 400);
    // An id of -1 with the key "download" counts for the whole map; with another key it ends in
    // this error.
    if (!c.catalogue.CountStatistic(*track, *nick, id, *key)) return Err("No such map, difficulty or key");
    return HttpResponse::Text("OK");
}

HttpResponse Cover(Context& c, const HttpRequest& r) {
    auto track = Value(r, "trackname"), nick = Value(r, "nick");
    if (!track) return HttpResponse::Text("");
    // The nick is optional here: without one this lookup uses an empty nick, and a miss leads on
    // to the fallback.
    auto cover = c.catalogue.CoverOf(*track, nick.value_or(""));
    // A list asks for a group's cover with any of its mappers: fall back to the track's first.
    if (!cover) {
        auto maps = c.catalogue.MapsOfTrack(*track);
        // Only the track's first map is tried; if that one has no cover, the answer is empty even
        // when a later map has one.
        if (maps && !maps->empty()) cover = c.catalogue.CoverOf(*track, (*maps)[0]["MapperNick"].get<std::string>());
    }
    if (!cover) return HttpResponse::Text("");
    return Bytes(std::move(cover->bytes), cover->type);
}

}  // namespace

// Turns both spellings into '&': "Rock %amp% Roll" becomes "Rock & Roll" and "A%26B" becomes
// "A&B".
std::string UndoAmpEscapes(std::string_view value) {
    return ReplaceAll(ReplaceAll(std::string(value), "%amp%", "&"), "%26", "&");
}

// Call it once the server's store and routes exist, since it takes references to both.
void AddMapsRoutes(GameServer& server) {
    auto c = std::make_shared<Context>(Context{server, MapsCatalogue(server.store())});
    HttpRoutes& routes = server.routes();
    Route(routes, c, "/Maps/Download", &Download);
    Route(routes, c, "/WebAPI/GetAvatar",
          [](Context& c, const HttpRequest& r) { return Picture(c, r, PictureKind::Avatar); });
    Route(routes, c, "/WebAPI/GetBackground",
          [](Context& c, const HttpRequest& r) { return Picture(c, r, PictureKind::Background); });
    Route(routes, c, "/WebAPI/UploadAvatar",
          [](Context& c, const HttpRequest& r) { return Upload(c, r, PictureKind::Avatar); });
    Route(routes, c, "/WebAPI/UploadBackground",
          [](Context& c, const HttpRequest& r) { return Upload(c, r, PictureKind::Background); });
    Route(routes, c, "/Account/OnGameLaunch", [](Context& c, const HttpRequest& r) {
        // A missing parameter is unequal to "true" and so counts as an ordinary launch. The
        // comparison is exact, and the spelling differs from the "True" expected for played maps
        // below.
        c.catalogue.Count(r.Query("anonim") == std::optional<std::string>("true") ? "launches_anonymous" : "launches");
        return HttpResponse::Text("");
    });
    Route(routes, c, "/Account/OnMapPlayed", [](Context& c, const HttpRequest& r) {
        c.catalogue.Count(r.Query("approved") == std::optional<std::string>("True") ? "maps_played_approved"
                                                                                    : "maps_played_other");
        return HttpResponse::Text("");
    });
    // The two group lists differ only in the flag: true limits both the maps and their sums to
    // approved ones.
    Route(routes, c, "/Moderation/GetApprovedGroups",
          [](Context& c, const HttpRequest&) { return HttpResponse::JsonBody(c.catalogue.Groups(true)); });
    Route(routes, c, "/Database/GetGroupsExtended",
          [](Context& c, const HttpRequest&) { return HttpResponse::JsonBody(c.catalogue.Groups(false)); });
    Route(routes, c, "/Database/GetMapsWithResult", &MapsWithResult);
    Route(routes, c, "/Database/GetMap", &GetMap);
    Route(routes, c, "/Database/DoesMapExist", &Exists);
    Route(routes, c, "/Database/HasUpdateForMap", &HasUpdate);
    Route(routes, c, "/Database/SetDifficultyStatistics", &Statistics);
    Route(routes, c, "/Database/GetCover", &Cover);
    // Parses the form and reports the number of fields; nothing is stored.
    Route(routes, c, "/Database/UploadTest", [](Context&, const HttpRequest& r) {
        try {
            auto fields = ParseMultipart(r.Header("content-type").value_or(""), r.body);
            return HttpResponse::Text("Received " + std::to_string(fields.size()) + " field(s)");
        } catch (const MultipartError& e) {
            return Err(e.what(), 400);
        }
    });
    Route(routes, c, "/Builds/GetGameVersion", [](Context& c, const HttpRequest&) {
        // A text stored in the catalogue takes precedence over the built-in version and is read on
        // each request, so a change shows at once.
        return HttpResponse::Text(c.catalogue.Text("game_version").value_or(engine::Application::version()));
    });
    Route(routes, c, "/Database/GetMessage", [](Context& c, const HttpRequest&) {
        // The same rule as for the version, with the built-in welcome text as the default.
        return HttpResponse::Text(c.catalogue.Text("message").value_or(kWelcomeMessage));
    });
}

}  // namespace gameserver::maps
