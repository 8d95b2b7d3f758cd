#pragma once
// Every schema module of the server, in the order they run (see server/db/Migrations.h).
#include <vector>

#include "server/db/Migrations.h"

namespace gameserver {

std::vector<db::SchemaModule> ServerSchema();

}  // namespace gameserver
