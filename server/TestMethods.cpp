/*
 * Registers small handlers on a HubMethods table, each driving one path of a hub call, such as a
 * value, an empty completion, an error or a pushed event.
 */
#include "server/TestMethods.h"

#include "server/Hub.h"

namespace gameserver {

void AddTestMethods(HubMethods& methods) {
    methods.Register("Test_Add", [](HubCall& call) {
        const Json& a = call.Arg(0);
        const Json& b = call.Arg(1);
        // Two integers are added as integers; with 2 and 0.5 the sum goes through NumberArg.
        if (a.is_number_integer() && b.is_number_integer())
            return HubReply::Value(Json(call.IntArg(0) + call.IntArg(1)));
        return HubReply::Value(Json(call.NumberArg(0) + call.NumberArg(1)));
    });
    methods.Register("Test_Echo", [](HubCall& call) { return HubReply::Value(call.Arg(0)); });
    methods.Register("Test_Nothing", [](HubCall&) { return HubReply::Nothing(); });
    // The return type is spelled out because a body that only throws would deduce void.
    methods.Register("Test_Fail", [](HubCall& call) -> HubReply { throw HubError(call.StringArg(0)); });
    methods.Register("Test_Note", [](HubCall&) { return HubReply::Nothing(); });
    methods.Register("Test_PushBack", [](HubCall& call) {
        std::string target = call.StringArg(0);
        Json rest = Json::array();
        // Argument 0 is the target, so the event's own arguments start at 1.
        for (std::size_t i = 1; i < call.arguments().size(); ++i) rest.push_back(call.arguments()[i]);
        call.hub().Push(call.connectionId(), target, rest);
        return HubReply::Nothing();
    });
    methods.RegisterForNick("Test_ActFor", 0, [](HubCall& call) { return HubReply::Value(Json(call.StringArg(0))); });
}

}  // namespace gameserver
