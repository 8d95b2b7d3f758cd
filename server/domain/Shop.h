#pragma once
// The coin shop's item table as the server prices it: the game's own shop asset (the sabers,
// trails and locations of assets/shop/SODB.json with their costs and purchase ids) and the
// modifiers' ranking-point and score factors from the same file.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gameserver {

struct ShopItem {
    enum class Kind { Saber, Tail, Location } kind = Kind::Saber;
    int32_t id = 0;          // the item's id within its kind (the prefs' index)
    int32_t purchaseId = 0;  // the id a purchase names
    int32_t cost = 0;
    std::string purchaseName;
};

class ShopCatalogue {
public:
    ShopCatalogue() = default;
    // Reads the shop asset; throws std::runtime_error naming the file when it cannot.
    static ShopCatalogue Load(const std::string& path);
    // "shop/SODB.json" in the game's assets.
    static std::string DefaultPath();

    const ShopItem* ByPurchaseId(int32_t purchaseId) const;
    const ShopItem* ById(ShopItem::Kind kind, int32_t id) const;
    const std::vector<ShopItem>& items() const { return items_; }
    // The product of the ranking-point factors of the modifiers set in `mods`.
    double RankingFactor(int32_t mods) const;
    // The product of their score factors.
    double ScoreFactor(int32_t mods) const;

private:
    std::vector<ShopItem> items_;
    std::map<int32_t, double> rpFactors_;     // modifier flag -> factor
    std::map<int32_t, double> scoreFactors_;  // modifier flag -> factor
};

}  // namespace gameserver
