#pragma once
// The tables of the hub's game data, one schema module per area (see server/db/Migrations.h).
#include "server/db/Migrations.h"

namespace gameserver {

db::SchemaModule AccountsSchema();  // accounts and pending mailed codes
db::SchemaModule SocialSchema();    // friendships and notifications
db::SchemaModule ChatSchema();      // chat groups and their messages
db::SchemaModule RankingSchema();   // plays (replays)
db::SchemaModule ShopSchema();      // coin-shop purchases
db::SchemaModule TutorialSchema();  // tutorial results and the starter maps

}  // namespace gameserver
