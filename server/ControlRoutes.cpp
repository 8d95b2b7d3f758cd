// The test control over HTTP, for a client in another process (the JavaScript check, scripts):
//   GET  /__control/connections   open connections with account, pings and messages received
//   GET  /__control/calls         every invocation and completion received
//   GET  /__control/requests      every HTTP request received (control requests left out)
//   POST /__control/clear         empties both logs
//   POST /__control/push          {"connectionId"?, "target", "arguments"?, "invocationId"?}; no id: all
//   POST /__control/raw           {"connectionId", "frames": ["...", ...]}
//   POST /__control/close         {"connectionId"?, "error"?, "allowReconnect"?}; no id: all
//   POST /__control/drop          {"connectionId"}
//   POST /__control/bind          {"connectionId", "nick"}; a null nick makes it a guest again
//   POST /__control/faults        the HubFaults members, "stall" as "none", "negotiation", "socket",
//                                 "handshake" or "hub"; an empty object clears them
//   GET  /__control/mail          the mail the server has sent: [{"to", "nick", "purpose", "code"}]
//   POST /__control/role          {"nick", "role"}: the account's role as its number; 404 for no account
//   POST /__control/starter-maps  {"kind": "tutorial" | "easy" | "hard", "maps": [[trackname, mapper], ...]}
// Answers are JSON; a bad request gets 400 with the reason, an unknown connection 404.
#include "server/GameServer.h"

namespace gameserver {
namespace pj = platform::json;

namespace {

// Account, invocationId and error are written as null when unset, so every entry has the same
// eight keys and a reader can tell an unset value from an empty string.
Json CallToJson(const ReceivedCall& call) {
    Json out = Json::object();
    out["connectionId"] = call.connectionId;
    out["account"] = call.account ? Json(*call.account) : Json();
    out["type"] = call.type;
    out["target"] = call.target;
    out["arguments"] = call.arguments;
    out["invocationId"] = call.invocationId ? Json(*call.invocationId) : Json();
    out["result"] = call.result;
    out["error"] = call.error ? Json(*call.error) : Json();
    return out;
}

// An empty text counts as "none", which is what the faults route passes when its body has no
// "stall". The match is exact, so "Hub" throws; WithBody turns that JsonError into a 400.
Stall StallFromText(const std::string& text) {
    if (text.empty() || text == "none") return Stall::None;
    if (text == "negotiation") return Stall::Negotiation;
    if (text == "socket") return Stall::Socket;
    if (text == "handshake") return Stall::Handshake;
    if (text == "hub") return Stall::Hub;
    throw pj::JsonError("unknown stall '" + text + "'");
}

// Turns the server's "was that connection there" result into an answer: false gives the 404, true
// gives {"ok": true}. Routes that address no single connection use the default.
HttpResponse Ok(bool found = true) {
    if (!found) return HttpResponse::Text("No open connection with that id", 404);
    Json ok = Json::object();
    ok["ok"] = true;
    return HttpResponse::JsonBody(ok);
}

using JsonHandler = std::function<HttpResponse(const Json& body)>;

// Wraps a handler that wants a parsed object. An empty request body is read as {}, so each handler
// reports its own missing members; a body such as [1] is refused before the handler runs. The
// handler is moved into the returned lambda, which keeps it alive as long as the route. Only
// JsonError becomes a 400 here, and other exceptions pass through to the caller.
HttpSyncHandler WithBody(JsonHandler handler) {
    return [handler = std::move(handler)](const HttpRequest& request) {
        try {
            Json body = request.body.empty() ? Json::object() : pj::Parse(request.body);
            if (!body.is_object()) throw pj::JsonError("the body is not a JSON object");
            // Called inside the try, so handlers refuse bad members by throwing JsonError and need
            // not build the 400 themselves.
            return handler(body);
        } catch (const pj::JsonError& e) {
            return HttpResponse::Text(std::string("Bad control request: ") + e.what(), 400);
        }
    };
}

// Goes by what pj::Read returns and not by the text, so an empty string that was read comes back
// as a set value. A push with an empty connectionId is therefore aimed at that id and does not
// become a push to all.
std::optional<std::string> OptionalString(const Json& body, std::string_view name) {
    std::string value;
    if (pj::Read(body, name, value)) return value;
    return std::nullopt;
}

}  // namespace

// Every handler captures the server by reference, so the server must outlive any call of its
// routes. The connection, log and fault routes are always added; mail, role and starter-maps are
// added only when the server serves the game, because they call server.game().
void AddControlRoutes(GameServer& server) {
    auto& routes = server.routes();

    // Nothing is filtered here: each connection the server lists is written with its own "open"
    // flag. A null account means that none is bound to the connection.
    routes.Add("/__control/connections", HttpSyncHandler([&server](const HttpRequest&) {
                   Json all = Json::array();
                   for (const auto& c : server.connections()) {
                       Json item = Json::object();
                       item["connectionId"] = c.id;
                       item["account"] = c.account ? Json(*c.account) : Json();
                       item["open"] = c.open;
                       item["pingsReceived"] = c.pingsReceived;
                       item["messagesReceived"] = c.messagesReceived;
                       all.push_back(std::move(item));
                   }
                   return HttpResponse::JsonBody(all);
               }));

    // Entries keep the order of the server's call log, with CallToJson giving each one its shape.
    routes.Add("/__control/calls", HttpSyncHandler([&server](const HttpRequest&) {
                   Json all = Json::array();
                   for (const auto& call : server.calls()) all.push_back(CallToJson(call));
                   return HttpResponse::JsonBody(all);
               }));

    // A request without an authorization value shows null, which keeps it apart from one that sent
    // an empty value. The body is given as text, even when it holds JSON.
    routes.Add("/__control/requests", HttpSyncHandler([&server](const HttpRequest&) {
                   Json all = Json::array();
                   for (const auto& r : server.requests()) {
                       Json item = Json::object();
                       item["method"] = r.method;
                       item["target"] = r.target;
                       item["authorization"] = r.authorization ? Json(*r.authorization) : Json();
                       item["body"] = r.body;
                       all.push_back(std::move(item));
                   }
                   return HttpResponse::JsonBody(all);
               }));

    // Registered without WithBody because it needs no members: whatever body is sent is ignored
    // and cannot cause a 400.
    routes.Add("/__control/clear", HttpSyncHandler([&server](const HttpRequest&) {
                   server.ClearLog();
                   return Ok();
               }));

    // Only "target" is required, and it may not be empty. Arguments that are absent or not an
    // array are replaced by an empty array, so "arguments": 5 pushes with no arguments and is not
    // refused.
    routes.Add("/__control/push", WithBody([&server](const Json& body) {
                   std::string target;
                   if (!pj::Read(body, "target", target) || target.empty()) throw pj::JsonError("'target' is missing");
                   const Json* args = pj::FindMember(body, "arguments");
                   Json arguments = args && args->is_array() ? *args : Json::array();
                   auto id = OptionalString(body, "connectionId");
                   auto invocationId = OptionalString(body, "invocationId");
                   // Without an id the answer is {"count": n} from PushAll instead of {"ok":
                   // true}, and an invocationId in the body has no effect.
                   if (!id) {
                       Json answer = Json::object();
                       answer["count"] = server.PushAll(target, arguments);
                       return HttpResponse::JsonBody(answer);
                   }
                   // An invocationId selects Invoke, which carries the id along with the call;
                   // without one the same target and arguments go out through Push.
                   if (invocationId) return Ok(server.Invoke(*id, target, arguments, *invocationId));
                   return Ok(server.Push(*id, target, arguments));
               }));

    // The result of reading "frames" is not checked, so a body without it still calls
    // SendRawFrames with an empty list. An unknown id then gives the usual 404.
    routes.Add("/__control/raw", WithBody([&server](const Json& body) {
                   auto id = OptionalString(body, "connectionId");
                   if (!id) throw pj::JsonError("'connectionId' is missing");
                   std::vector<std::string> frames;
                   pj::Read(body, "frames", frames);
                   return Ok(server.SendRawFrames(*id, frames));
               }));

    // "allowReconnect" is false unless the body sets it, and it is passed on only when a single
    // connection is closed. CloseAll takes just the error and its branch always answers ok, even
    // when no connection was open.
    routes.Add("/__control/close", WithBody([&server](const Json& body) {
                   auto error = OptionalString(body, "error");
                   bool allowReconnect = false;
                   pj::Read(body, "allowReconnect", allowReconnect);
                   auto id = OptionalString(body, "connectionId");
                   if (!id) {
                       server.CloseAll(error);
                       return Ok();
                   }
                   return Ok(server.Close(*id, error, allowReconnect));
               }));

    // Unlike close, a missing id is an error here, so a forgotten member cannot hit every
    // connection.
    routes.Add("/__control/drop", WithBody([&server](const Json& body) {
                   auto id = OptionalString(body, "connectionId");
                   if (!id) throw pj::JsonError("'connectionId' is missing");
                   return Ok(server.Drop(*id));
               }));

    // The id is required but the nick is not: when OptionalString reads none, BindAccount gets
    // nullopt. An unknown connection gives 404 through Ok.
    routes.Add("/__control/bind", WithBody([&server](const Json& body) {
                   auto id = OptionalString(body, "connectionId");
                   if (!id) throw pj::JsonError("'connectionId' is missing");
                   return Ok(server.BindAccount(*id, OptionalString(body, "nick")));
               }));

    // Starts from a default HubFaults and replaces the server's whole set, so faults do not add up
    // over several requests. Sending {"stall": "hub"} and then {"socketStatus": 503} leaves the
    // stall at None; to have both, send them in one body.
    routes.Add("/__control/faults", WithBody([&server](const Json& body) {
                   HubFaults faults;
                   pj::Read(body, "negotiateStatus", faults.negotiateStatus);
                   pj::Read(body, "negotiateError", faults.negotiateError);
                   // Read into a local and copied only on success, so a body without a version
                   // keeps the default of HubFaults and does not force 0.
                   int32_t version = 0;
                   if (pj::Read(body, "negotiateVersion", version)) faults.negotiateVersion = version;
                   pj::Read(body, "redirectUrl", faults.redirectUrl);
                   pj::Read(body, "redirectToken", faults.redirectToken);
                   pj::Read(body, "socketStatus", faults.socketStatus);
                   pj::Read(body, "handshakeError", faults.handshakeError);
                   std::string stall;
                   pj::Read(body, "stall", stall);
                   // Converted before SetFaults is called, so an unknown stall name gives a 400
                   // and leaves the faults set earlier in place.
                   faults.stall = StallFromText(stall);
                   server.SetFaults(std::move(faults));
                   return Ok();
               }));

    if (!server.servesGame()) return;  // the routes below reach into the game

    // Passes on the codes as the mailbox recorded them, so a client in another process can read
    // them here. The answer is an empty array while nothing has been sent.
    routes.Add("/__control/mail", HttpSyncHandler([&server](const HttpRequest&) {
                   Json all = Json::array();
                   for (const auto& mail : server.game().mailbox().sent()) {
                       Json item = Json::object();
                       item["to"] = mail.to;
                       item["nick"] = mail.nick;
                       item["purpose"] = mail.purpose;
                       item["code"] = mail.code;
                       all.push_back(std::move(item));
                   }
                   return HttpResponse::JsonBody(all);
               }));

    // The range is checked before the cast, so AccountRole is only made from 0, 1 or 2. A role of
    // 3 gives 400, while a good role for an unknown nick gives 404.
    routes.Add("/__control/role", WithBody([&server](const Json& body) {
                   std::string nick;
                   int32_t role = -1;
                   if (!pj::Read(body, "nick", nick)) throw pj::JsonError("'nick' is missing");
                   if (!pj::Read(body, "role", role) || role < 0 || role > 2)
                       throw pj::JsonError("'role' should be 0, 1 or 2");
                   if (!server.game().SetRole(nick, AccountRole(role)))
                       return HttpResponse::Text("No account with that nick", 404);
                   return Ok();
               }));

    // The whole list is checked before the game is touched. With [["a", "b"], ["c"]] the second
    // entry throws, so SetStarterMaps is not called and the earlier list stays.
    routes.Add("/__control/starter-maps", WithBody([&server](const Json& body) {
                   std::string kind;
                   pj::Read(body, "kind", kind);
                   // A missing kind leaves the string empty and fails this same test.
                   if (kind != "tutorial" && kind != "easy" && kind != "hard")
                       throw pj::JsonError("'kind' should be \"tutorial\", \"easy\" or \"hard\"");
                   std::vector<std::pair<std::string, std::string>> maps;
                   // A missing or non-array "maps" is no error: the list stays empty and is passed
                   // on like that for the given kind.
                   const Json* list = pj::FindMember(body, "maps");
                   if (list && list->is_array()) {
                       for (const auto& map : *list) {
                           // The tests run left to right and stop at the first failure, so map[0]
                           // and map[1] are looked at only in an array of exactly two.
                           if (!map.is_array() || map.size() != 2 || !map[0].is_string() || !map[1].is_string())
                               throw pj::JsonError("each map should be [trackname, mapper]");
                           maps.emplace_back(map[0].get<std::string>(), map[1].get<std::string>());
                       }
                   }
                   server.game().SetStarterMaps(kind, maps);
                   return Ok();
               }));
}

}  // namespace gameserver
