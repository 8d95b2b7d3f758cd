#include "server/Schema.h"

#include "server/maps/MapsCatalogue.h"
#include "server/domain/GameSchema.h"
#include "server/legacy/LegacyAccountPages.h"

namespace gameserver {

std::vector<db::SchemaModule> ServerSchema() {
    // One line per module; a module that refers to another's tables comes after it.
    std::vector<db::SchemaModule> modules;
    modules.push_back(maps::MapsSchema());
    modules.push_back(AccountsSchema());
    modules.push_back(SocialSchema());
    modules.push_back(ChatSchema());
    modules.push_back(RankingSchema());
    modules.push_back(ShopSchema());
    modules.push_back(TutorialSchema());
    modules.push_back(legacy::LegacySchema());
    return modules;
}

}  // namespace gameserver
