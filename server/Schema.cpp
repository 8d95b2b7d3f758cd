#include "server/Schema.h"

#include "server/maps/MapsCatalogue.h"

namespace gameserver {

std::vector<db::SchemaModule> ServerSchema() {
    // One line per module; a module that refers to another's tables comes after it.
    std::vector<db::SchemaModule> modules;
    modules.push_back(maps::MapsSchema());
    return modules;
}

}  // namespace gameserver
