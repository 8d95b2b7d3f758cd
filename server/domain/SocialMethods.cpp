// Friends, invitations and notifications; the global chat.
#include "net/records/RecordJson.h"
#include "server/domain/GameDomain.h"
#include "net/records/ChatRecords.h"

namespace gameserver {

namespace {

using Notifications::NotificationInfo;
using Notifications::NotificationType;

constexpr std::size_t kNickBytes = 256;
constexpr std::size_t kGroupBytes = 128;
constexpr std::size_t kMessageBytes = 2000;
// Messages a joining player sees of the group's past.
constexpr int kRecentMessages = 50;

// Turns a missing account into an error for the caller, so the code after it can use the row
// without a check. The exception also leaves the surrounding store_ call, skipping the steps that
// follow.
AccountRow Existing(db::Session& s, const std::string& nick) {
    auto row = FindAccount(s, nick);
    if (!row) throw HubError("There is no account '" + nick + "'.");
    return *row;
}

// Stores a notification and returns the record to send. It sends nothing itself: the handlers do
// that once their Write has returned.
NotificationInfo Notify(db::Session& s, NotificationType type, const AccountRow& target, const AccountRow& requester,
                        int64_t now) {
    auto id = s.QueryInt(
        "INSERT INTO notifications (type, target_id, requester_id, requester_nick, created_ticks)"
        " VALUES (?, ?, ?, ?, ?) RETURNING id",
        {int32_t(type), target.id, requester.id, requester.nick, now});
    NotificationInfo info;
    // The id from the new row is what the player's game names later to answer or dismiss the
    // notification.
    info.Id = int32_t(id.value_or(0));
    info.Type = type;
    info.TargetNick = target.nick;
    info.RequesterNick = requester.nick;
    return info;
}

// A friendship is kept as two rows, one in each direction, so looking one way is enough.
bool Friends(db::Session& s, int64_t a, int64_t b) {
    return s.QueryInt("SELECT 1 FROM friendships WHERE account_id = ? AND friend_id = ?", {a, b}).has_value();
}

}  // namespace

// Registers the friend and notification handlers. Each checks its arguments, does its database
// work in one store_ call and then sends what is due. Results go out as separate calls to the
// game, so the handlers' own reply is Nothing.
void GameDomain::AddSocialMethods() {
    Serve("Friends_GetFriends", [this](CallContext& c) {
        c.ExpectCount(1);
        std::string nick = c.Acting(0);
        // Fetched before the read starts, so the callback works with one fixed view of who is
        // online.
        OnlineNicks online = Online();
        Json list = store_.Read([&](db::Session& s) {
            Json friends = Json::array();
            for (const auto& f : OwnAccount(s, Existing(s, nick), online).Friends) friends.push_back(AccountJson(f));
            return friends;
        });
        // The outer array is the argument list: the friends arrive as a single argument that is
        // itself a list.
        c.ToCaller("Friends_OnGetFriends", Json::array({list}));
        return HubReply::Nothing();
    });

    Serve("Friends_InviteFriend", [this](CallContext& c) {
        c.ExpectCount(2);
        // The target comes first here and the acting player second, the reverse of the order used
        // when answering an invitation.
        std::string targetNick = c.Text(0, kNickBytes);
        std::string requesterNick = c.Acting(1);
        NotificationInfo info = store_.Write([&](db::Session& s) {
            AccountRow target = Existing(s, targetNick);
            AccountRow requester = Existing(s, requesterNick);
            // Compares the ids of the accounts found, not the nicks as they were sent.
            if (target.id == requester.id) throw HubError("A player cannot befriend themselves.");
            if (Friends(s, requester.id, target.id))
                throw HubError(requester.nick + " and " + target.nick + " are friends already.");
            // Looks for a pending invitation in this direction only. One from the target to the
            // requester does not block this one, and accepting either clears the other.
            if (s.QueryInt("SELECT 1 FROM notifications WHERE type = ? AND target_id = ? AND requester_id = ?",
                           {int32_t(NotificationType::FriendInvite), target.id, requester.id}))
                throw HubError(target.nick + " has been invited already.");
            return Notify(s, NotificationType::FriendInvite, target, requester, Now());
        });
        // Sent after the write, so the target hears of an invitation only once it has an id to
        // answer with.
        c.ToAccount(info.TargetNick, "Notification_OnSend", Json::array({info.ToJson()}));
        return HubReply::Nothing();
    });

    Serve("Friends_RemoveFriend", [this](CallContext& c) {
        c.ExpectCount(2);
        std::string friendNick = c.Text(0, kNickBytes);
        std::string nick = c.Acting(1);
        store_.Write([&](db::Session& s) {
            AccountRow me = Existing(s, nick);
            auto other = FindAccount(s, friendNick);
            // An unknown friend ends quietly, just as a pair who are not friends does, since the
            // delete then matches no rows. An unknown caller still throws.
            if (!other) return;
            // Both directions go together; otherwise one player would still count the other as a
            // friend.
            s.Execute(
                "DELETE FROM friendships WHERE (account_id = ? AND friend_id = ?) OR (account_id = ? AND friend_id = "
                "?)",
                {me.id, other->id, other->id, me.id});
        });
        return HubReply::Nothing();
    });

    // Accepting or rejecting an invitation answers the inviter with a notification of its own.
    auto answerInvite = [this](CallContext& c, bool accept) {
        c.ExpectCount(2);
        std::string nick = c.Acting(0);
        int32_t id = c.Int(1);
        // An empty result means the answer was recorded but there is nobody to tell.
        auto sent = store_.Write([&](db::Session& s) -> std::optional<NotificationInfo> {
            AccountRow me = Existing(s, nick);
            // The id alone is not enough: the row must also be addressed to this player and be an
            // invitation, so neither another player's invitation nor a notification of another
            // type can be answered here.
            auto invite =
                s.QueryOne("SELECT requester_id FROM notifications WHERE id = ? AND target_id = ? AND type = ?",
                           {id, me.id, int32_t(NotificationType::FriendInvite)});
            if (!invite) throw HubError("There is no invitation " + std::to_string(id) + " for " + me.nick + ".");
            // Removed before the inviter is looked up, so the invitation is used up even when that
            // account has gone. Answering the same id again finds no row and throws.
            s.Execute("DELETE FROM notifications WHERE id = ?", {id});
            auto requester = invite->IsNull(0) ? std::nullopt : FindAccountById(s, invite->Int(0));
            if (!requester) return std::nullopt;  // the inviter's account has gone
            int64_t now = Now();
            if (accept) {
                // Writes both directions: if player 7 accepts player 3, the rows are (7, 3) and
                // (3, 7). OR IGNORE lets a row that would break a unique key be skipped instead of
                // failing the call.
                s.Execute("INSERT OR IGNORE INTO friendships (account_id, friend_id, since_ticks) VALUES (?, ?, ?)",
                          {me.id, requester->id, now});
                s.Execute("INSERT OR IGNORE INTO friendships (account_id, friend_id, since_ticks) VALUES (?, ?, ?)",
                          {requester->id, me.id, now});
                // An invitation the other way round is answered by this one.
                s.Execute("DELETE FROM notifications WHERE type = ? AND target_id = ? AND requester_id = ?",
                          {int32_t(NotificationType::FriendInvite), requester->id, me.id});
            }
            // The roles turn round: the inviter is now the target, and the player who answered is
            // the requester.
            return Notify(s, accept ? NotificationType::FriendInviteAccept : NotificationType::FriendInviteReject,
                          *requester, me, now);
        });
        if (sent) c.ToAccount(sent->TargetNick, "Notification_OnSend", Json::array({sent->ToJson()}));
        return HubReply::Nothing();
    };
    // The lambda is captured by copy because the handler is used after this function's locals are
    // gone.
    Serve("Friends_AcceptInvite", [answerInvite](CallContext& c) { return answerInvite(c, true); });
    Serve("Friends_RejectInvite", [answerInvite](CallContext& c) { return answerInvite(c, false); });

    Serve("Notification_Ok", [this](CallContext& c) {
        c.ExpectCount(2);
        std::string nick = c.Acting(0);
        int32_t id = c.Int(1);
        store_.Write([&](db::Session& s) {
            AccountRow me = Existing(s, nick);
            // Matching the target as well keeps players to their own notifications. A count of 0
            // covers both an unknown id and one that belongs to somebody else.
            if (s.Execute("DELETE FROM notifications WHERE id = ? AND target_id = ?", {id, me.id}) == 0)
                throw HubError("There is no notification " + std::to_string(id) + " for " + me.nick + ".");
        });
        return HubReply::Nothing();
    });
}

// Registers the chat handlers. Groups and messages live in the database, while who is listening
// lives in chatMembers_, by connection and guarded by chatMutex_. A connection must join a group
// before it can write to it.
void GameDomain::AddChatMethods() {
    Serve("Chat_GetGroups", [this](CallContext& c) {
        c.ExpectCount(0);
        Json groups = store_.Read([](db::Session& s) {
            Json list = Json::array();
            for (const auto& r : s.Query("SELECT name FROM chat_groups ORDER BY id"))
                list.push_back(ChatGroupData{r.Text(0)}.ToJson());
            return list;
        });
        c.ToCaller("OnGetGroups", Json::array({groups}));
        return HubReply::Nothing();
    });

    Serve("Chat_JoinGroup", [this](CallContext& c) {
        c.ExpectCount(2);
        c.Acting(0);
        std::string group = c.Text(1, kGroupBytes);
        // Runs before the membership changes, so an unknown group throws without adding an entry
        // to chatMembers_.
        Json recent = store_.Read([&](db::Session& s) {
            auto id = s.QueryInt("SELECT id FROM chat_groups WHERE name = ?", {group});
            if (!id) throw HubError("There is no chat group '" + group + "'.");
            // Descending order with a limit picks the newest messages, and the reverse walk below
            // puts them back in reading order. With ids 1 to 60 the query gives 60 down to 11, and
            // the player gets 11 up to 60.
            auto rows =
                s.Query("SELECT nick, message, role FROM chat_messages WHERE group_id = ? ORDER BY id DESC LIMIT ?",
                        {*id, kRecentMessages});
            Json list = Json::array();
            for (auto r = rows.rbegin(); r != rows.rend(); ++r)
                list.push_back(
                    Multiplayer::Chat::ChatMessage{r->Text(0), r->Text(1), AccountRole(r->Int(2)), group}.ToJson());
            return list;
        });
        {
            // Held for the insertion alone, not during the database read or the send. The first
            // join creates the group's entry.
            std::lock_guard lock(chatMutex_);
            chatMembers_[group].insert(c.connectionId());
        }
        // The history travels as one string holding JSON text, not as a nested list.
        c.ToCaller("OnJoinGroup", Json::array({platform::json::Dump(recent)}));
        return HubReply::Nothing();
    });

    Serve("Chat_LeaveGroup", [this](CallContext& c) {
        c.ExpectCount(2);
        c.Acting(0);
        std::string group = c.Text(1, kGroupBytes);
        std::lock_guard lock(chatMutex_);
        // Uses find because indexing would create an entry for a group nobody joined. Leaving a
        // group without having joined it does nothing.
        if (auto it = chatMembers_.find(group); it != chatMembers_.end()) it->second.erase(c.connectionId());
        return HubReply::Nothing();
    });

    // The message goes to every connection in the group, the sender's included, with the nick
    // and role of the sender's account whatever the call said.
    Serve("Chat_SendMessage", [this](CallContext& c) {
        c.ExpectCount(4);
        std::string nick = c.Acting(0);
        std::string text = c.Text(1, kMessageBytes);
        c.Int(2);  // the role the game claims: the account's own counts
        std::string group = c.Text(3, kGroupBytes);
        // Blanks only decide whether the message is refused; an accepted text is stored and sent
        // untrimmed.
        if (text.find_first_not_of(" \t\r\n") == std::string::npos) throw HubError("A chat message needs some text.");
        std::vector<std::string> members;
        {
            std::lock_guard lock(chatMutex_);
            auto it = chatMembers_.find(group);
            if (it == chatMembers_.end() || !it->second.count(c.connectionId()))
                throw HubError("Join the chat group '" + group + "' before writing to it.");
            // Copies the connections so that the lock is free again before the database write and
            // the sending.
            members.assign(it->second.begin(), it->second.end());
        }
        // Stored first and sent afterwards: if the group or the account is missing, the exception
        // leaves before anyone receives the message.
        Multiplayer::Chat::ChatMessage message = store_.Write([&](db::Session& s) {
            auto groupId = s.QueryInt("SELECT id FROM chat_groups WHERE name = ?", {group});
            if (!groupId) throw HubError("There is no chat group '" + group + "'.");
            AccountRow me = Existing(s, nick);
            // Nick and role are copied into the message's row, and Chat_JoinGroup reads them from
            // there, so the history shows them as they were at sending.
            s.Execute(
                "INSERT INTO chat_messages (group_id, account_id, nick, role, message, sent_ticks)"
                " VALUES (?, ?, ?, ?, ?, ?)",
                {*groupId, me.id, me.nick, int32_t(me.role), text, Now()});
            s.Execute("UPDATE accounts SET last_active_ticks = ? WHERE id = ?", {Now(), me.id});
            return Multiplayer::Chat::ChatMessage{me.nick, text, me.role, group};
        });
        c.ToConnections(std::move(members), "OnSendChatMessage", Json::array({platform::json::Dump(message.ToJson())}));
        return HubReply::Nothing();
    });
}

}  // namespace gameserver
