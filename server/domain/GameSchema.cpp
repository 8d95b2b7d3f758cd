/*
 * Defines the database tables for accounts, friends, chat, plays, purchases and the tutorial, one
 * module for each area. A module is a name with numbered steps, and a step holds a description and
 * the SQL statements in order. Each of the other modules has a table that refers to accounts (id).
 * In SQLite these references act only on connections with foreign_keys on. Deleting an account
 * then removes its codes, friendships, notifications, plays and purchases, but keeps its chat
 * messages and tutorial results without the link.
 */
#include "server/domain/GameSchema.h"

namespace gameserver {

// Times are ticks of 100 ns since 0001-01-01 UTC, as the records carry them.

db::SchemaModule AccountsSchema() {
    // The unique nick uses NOCASE, so "Ann" blocks "ann"; the collation folds ASCII letters only.
    // A null coin count passes CHECK (coins >= 0), because a CHECK refuses only a false result. A
    // second code for the same account and purpose conflicts with the first, so it has to replace
    // it. The unique digest lets a code alone identify its row.
    return {"accounts",
            {
                {1,
                 "accounts and mailed codes",
                 {
                     "CREATE TABLE accounts ("
                     " id INTEGER PRIMARY KEY,"
                     " nick TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                     " password_hash TEXT NOT NULL,"
                     " email TEXT NOT NULL DEFAULT '',"
                     " country TEXT NOT NULL DEFAULT '',"
                     " role INTEGER NOT NULL DEFAULT 0 CHECK (role BETWEEN 0 AND 2),"
                     " coins INTEGER CHECK (coins >= 0),"  // null: no coin count yet
                     " in_game_ticks INTEGER NOT NULL DEFAULT 0,"
                     " sign_up_ticks INTEGER NOT NULL,"
                     " last_login_ticks INTEGER NOT NULL DEFAULT 0,"
                     " last_active_ticks INTEGER NOT NULL DEFAULT 0,"
                     // Play-record totals, kept with each play.
                     " plays INTEGER NOT NULL DEFAULT 0,"
                     " all_score REAL NOT NULL DEFAULT 0,"
                     " rp REAL NOT NULL DEFAULT 0,"
                     " hits INTEGER NOT NULL DEFAULT 0,"
                     " misses INTEGER NOT NULL DEFAULT 0,"
                     " max_combo INTEGER NOT NULL DEFAULT 0,"
                     " ss INTEGER NOT NULL DEFAULT 0, s INTEGER NOT NULL DEFAULT 0, a INTEGER NOT NULL DEFAULT 0,"
                     " b INTEGER NOT NULL DEFAULT 0, c INTEGER NOT NULL DEFAULT 0, d INTEGER NOT NULL DEFAULT 0)",
                     "CREATE INDEX accounts_by_rp ON accounts (rp DESC, all_score DESC)",
                     // One pending code per account and purpose; `new_value` is the new password's
                     // hash for a restore and the new address for an e-mail change.
                     "CREATE TABLE account_codes ("
                     " account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
                     " purpose TEXT NOT NULL CHECK (purpose IN ('restore', 'email')),"
                     " code_digest TEXT NOT NULL UNIQUE,"
                     " new_value TEXT NOT NULL,"
                     " expires_ticks INTEGER NOT NULL,"
                     " PRIMARY KEY (account_id, purpose))",
                 }},
            }};
}

// A friendship of accounts 3 and 7 takes the rows (3, 7) and (7, 3). The table does not enforce
// the pair, so code that starts or ends a friendship must write or delete both. A notification may
// lack a requester_id but must carry a requester_nick. Its index yields one player's notifications
// in id order without a sort.
db::SchemaModule SocialSchema() {
    return {"social",
            {
                {1,
                 "friendships and notifications",
                 {
                     // Both directions are stored, so a friend list is one lookup.
                     "CREATE TABLE friendships ("
                     " account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
                     " friend_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
                     " since_ticks INTEGER NOT NULL,"
                     " PRIMARY KEY (account_id, friend_id),"
                     " CHECK (account_id <> friend_id))",
                     "CREATE TABLE notifications ("
                     " id INTEGER PRIMARY KEY,"
                     " type INTEGER NOT NULL CHECK (type BETWEEN 0 AND 3),"
                     " target_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
                     " requester_id INTEGER REFERENCES accounts (id) ON DELETE CASCADE,"
                     " requester_nick TEXT NOT NULL,"
                     " created_ticks INTEGER NOT NULL)",
                     "CREATE INDEX notifications_by_target ON notifications (target_id, id)",
                 }},
            }};
}

// Deleting a group deletes its messages, while deleting an account sets account_id to null and
// leaves the stored nick to tell who wrote. Group names, unlike nicks, differ by letter case:
// 'General' and 'general' would be two groups. The index serves reading one group's messages in id
// order from either end.
db::SchemaModule ChatSchema() {
    return {"chat",
            {
                {1,
                 "chat groups and messages",
                 {
                     "CREATE TABLE chat_groups (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)",
                     "INSERT INTO chat_groups (name) VALUES ('General'), ('English'), ('Russian'), ('French')",
                     // Nick and role as they were when the message was sent.
                     "CREATE TABLE chat_messages ("
                     " id INTEGER PRIMARY KEY,"
                     " group_id INTEGER NOT NULL REFERENCES chat_groups (id) ON DELETE CASCADE,"
                     " account_id INTEGER REFERENCES accounts (id) ON DELETE SET NULL,"
                     " nick TEXT NOT NULL,"
                     " role INTEGER NOT NULL,"
                     " message TEXT NOT NULL,"
                     " sent_ticks INTEGER NOT NULL)",
                     "CREATE INDEX chat_messages_by_group ON chat_messages (group_id, id)",
                 }},
            }};
}

// No UNIQUE constraint covers player and map, so several plays of one map by the same player can
// stand side by side. Track name and mapper lead the first index, which then yields scores from
// the highest down. The totals in accounts have no trigger here: code that deletes or changes a
// play must adjust them itself.
db::SchemaModule RankingSchema() {
    return {"ranking",
            {
                {1,
                 "plays",
                 {
                     "CREATE TABLE replays ("
                     " id INTEGER PRIMARY KEY,"
                     " account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
                     " trackname TEXT NOT NULL,"
                     " author TEXT NOT NULL,"
                     " name TEXT NOT NULL,"
                     " mapper TEXT NOT NULL,"
                     " difficulty_name TEXT NOT NULL,"
                     " difficulty_id INTEGER NOT NULL,"
                     " difficulty_stars INTEGER NOT NULL,"
                     " cubes_speed REAL NOT NULL,"
                     " mods INTEGER NOT NULL,"
                     " grade INTEGER NOT NULL,"
                     " score REAL NOT NULL,"
                     " rp REAL NOT NULL,"
                     " missed INTEGER NOT NULL,"
                     " sliced INTEGER NOT NULL,"
                     " played_ticks INTEGER NOT NULL)",
                     "CREATE INDEX replays_by_map ON replays (trackname, mapper, score DESC)",
                     "CREATE INDEX replays_by_account ON replays (account_id, trackname, mapper)",
                     "CREATE INDEX replays_by_track ON replays (account_id, author, name)",
                     "CREATE INDEX replays_by_mapper ON replays (mapper)",
                 }},
            }};
}

// The UNIQUE pair makes a second purchase of the same item by one account fail, even when two
// calls race. Name and cost are copied into the row, so a later change of the catalogue leaves
// past purchases as they were.
db::SchemaModule ShopSchema() {
    return {"shop",
            {
                {1,
                 "purchases",
                 {
                     "CREATE TABLE purchases ("
                     " id INTEGER PRIMARY KEY,"
                     " account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
                     " item_id INTEGER NOT NULL,"
                     " name TEXT NOT NULL,"
                     " cost INTEGER NOT NULL,"
                     " bought_ticks INTEGER NOT NULL,"
                     " UNIQUE (account_id, item_id))",
                 }},
            }};
}

// A result may have no account. The key of starter_maps allows one track in several kinds but once
// within a kind, even with another mapper. Positions are neither unique nor free of gaps by
// constraint, so readers should sort by them rather than use them as indexes.
db::SchemaModule TutorialSchema() {
    return {"tutorial",
            {
                {1,
                 "tutorial results and starter maps",
                 {
                     "CREATE TABLE tutorial_results ("
                     " id INTEGER PRIMARY KEY,"
                     " account_id INTEGER REFERENCES accounts (id) ON DELETE SET NULL,"
                     " all_sliced INTEGER NOT NULL,"
                     " all_missed INTEGER NOT NULL,"
                     " result TEXT NOT NULL,"
                     " played_ticks INTEGER NOT NULL)",
                     // The maps the tutorial offer asks for, in `position` order.
                     "CREATE TABLE starter_maps ("
                     " kind TEXT NOT NULL CHECK (kind IN ('tutorial', 'easy', 'hard')),"
                     " trackname TEXT NOT NULL,"
                     " mapper TEXT NOT NULL,"
                     " position INTEGER NOT NULL,"
                     " PRIMARY KEY (kind, trackname))",
                 }},
            }};
}

}  // namespace gameserver
