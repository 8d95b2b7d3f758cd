#include "server/Schema.h"

namespace gameserver {

std::vector<db::SchemaModule> ServerSchema() {
    // One line per module; a module that refers to another's tables comes after it.
    std::vector<db::SchemaModule> modules;
    return modules;
}

}  // namespace gameserver
