/*
 * Loads the shop table into memory and answers price and modifier questions from it. Load parses
 * the file, gathers sabers, tails and locations into one item list and fills two factor maps keyed
 * by modifier flag. The lookups then scan that list, and both factor methods share FactorOf. A
 * default-constructed catalogue has no items and gives a factor of 1 for any modifiers.
 */
#include "server/domain/Shop.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/core/Application.h"
#include "platform/serial/Json.h"

namespace gameserver {

namespace pj = platform::json;

std::string ShopCatalogue::DefaultPath() { return engine::Application::assetsPath() + "/shop/SODB.json"; }

ShopCatalogue ShopCatalogue::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the shop table " + path);
    std::ostringstream text;
    text << in.rdbuf();
    ShopCatalogue catalogue;
    try {
        pj::Json json = pj::Parse(text.str());
        // Reads one named list and gives its items the kind passed in. A list that is absent or of
        // another type makes the whole load fail.
        auto list = [&](const char* name, ShopItem::Kind kind) {
            const pj::Json* items = pj::FindMember(json, name);
            if (!items || !items->is_array()) throw pj::JsonError(std::string("no list '") + name + "'");
            for (const auto& entry : *items) {
                ShopItem item;
                item.kind = kind;
                pj::Read(entry, "id", item.id);
                pj::Read(entry, "purchaseId", item.purchaseId);
                pj::Read(entry, "cost", item.cost);
                pj::Read(entry, "purchaseName", item.purchaseName);
                if (item.cost < 0) throw pj::JsonError("an item costs less than nothing");
                // Items of earlier lists are already in the catalogue, so this also catches an id
                // shared between kinds, which would leave ByPurchaseId finding just the first.
                if (catalogue.ByPurchaseId(item.purchaseId))
                    throw pj::JsonError("purchase id " + std::to_string(item.purchaseId) + " is used twice");
                catalogue.items_.push_back(std::move(item));
            }
        };
        list("sabers", ShopItem::Kind::Saber);
        list("tails", ShopItem::Kind::Tail);
        list("locations", ShopItem::Kind::Location);
        // Unlike the item lists, the modifiers are optional: without them both maps stay empty.
        if (const pj::Json* mods = pj::FindMember(json, "mods"); mods && mods->is_array()) {
            for (const auto& mod : *mods) {
                int32_t flag = 0;
                double factor = 1, score = 1;
                pj::Read(mod, "modEnum", flag);
                pj::Read(mod, "rpMultiplier", factor);
                pj::Read(mod, "scoreMultiplier", score);
                catalogue.rpFactors_[flag] = factor;
                catalogue.scoreFactors_[flag] = score;
            }
        }
    } catch (const pj::JsonError& e) {
        // Parse and content errors leave as the same exception type as an unreadable file, with
        // the path added.
        throw std::runtime_error("the shop table " + path + " is broken: " + e.what());
    }
    return catalogue;
}

// The pointer leads into items_, so it must not outlive the catalogue; null means no such item.
const ShopItem* ShopCatalogue::ByPurchaseId(int32_t purchaseId) const {
    for (const auto& item : items_)
        if (item.purchaseId == purchaseId) return &item;
    return nullptr;
}

// Ids are counted per kind, so the kind must match as well.
const ShopItem* ShopCatalogue::ById(ShopItem::Kind kind, int32_t id) const {
    for (const auto& item : items_)
        if (item.kind == kind && item.id == id) return &item;
    return nullptr;
}

namespace {
double FactorOf(const std::map<int32_t, double>& factors, int32_t mods) {
    double factor = 1;
    // A flag of several bits counts only when all of them are set. Flag 0 is skipped because it
    // would match every value. With factors 0.5 for flag 1, 1.2 for flag 2 and 1.1 for flag 4,
    // mods 5 gives 0.5 × 1.1 = 0.55.
    for (const auto& [flag, f] : factors)
        if (flag != 0 && (mods & flag) == flag) factor *= f;
    return factor;
}
}  // namespace

double ShopCatalogue::RankingFactor(int32_t mods) const { return FactorOf(rpFactors_, mods); }

double ShopCatalogue::ScoreFactor(int32_t mods) const { return FactorOf(scoreFactors_, mods); }

}  // namespace gameserver
