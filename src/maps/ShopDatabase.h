#pragma once
// The shop's catalogue and the gameplay modifiers, shipped read-only with the game in
// assets/shop/SODB.json. Pictures, models, materials and sceneries are named by asset name; the
// screens and the playing scene resolve them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "net/records/ModEnum.h"
#include "platform/serial/EnumNames.h"
#include "platform/serial/JsonRecord.h"

namespace InGame::Shop {

class ShopItemSO {
public:
    std::string name;         // localisation key
    std::string description;  // localisation key
    int32_t cost = 0;         // 0: free, always owned
    int32_t purchaseId = -1;  // the item's id on the server's purchase list
    std::string purchaseName;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("name", self.name);
        field("description", self.description);
        field("cost", self.cost);
        field("purchaseId", self.purchaseId);
        field("purchaseName", self.purchaseName);
    }
};

}  // namespace InGame::Shop

class SaberSO : public InGame::Shop::ShopItemSO {
public:
    int32_t id = 0;
    std::string image;  // picture asset
    std::string model;  // saber model asset

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        ShopItemSO::JsonFields(self, field);
        field("id", self.id);
        field("image", self.image);
        field("model", self.model);
    }
};

class TailSO : public InGame::Shop::ShopItemSO {
public:
    int32_t id = 0;
    std::string image;
    std::string swooshMaterial;  // trail material asset

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        ShopItemSO::JsonFields(self, field);
        field("id", self.id);
        field("image", self.image);
        field("swooshMaterial", self.swooshMaterial);
    }
};

class LocationSO : public InGame::Shop::ShopItemSO {
public:
    int32_t id = 0;
    std::string image;
    std::string sceneryTemplate;  // the stage built behind the play field

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        ShopItemSO::JsonFields(self, field);
        field("id", self.id);
        field("image", self.image);
        field("sceneryTemplate", self.sceneryTemplate);
    }
};

namespace InGame::Menu::Mods {

using InGame::Game::Scoring::Mods::ModEnum;

class ModSO {
public:
    std::string name;
    std::string shortname;
    std::string sublabel;
    std::string description;
    ModEnum modEnum = ModEnum::None;
    bool blockInMultiplayer = false;
    engine::Color modPillowColor = engine::Color::white();
    float scoreMultiplier = 1;
    float rpMultiplier = 1;

    // `source` with this modifier's flag added.
    ModEnum ApplyEnum(ModEnum source) const { return source | modEnum; }

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("name", self.name);
        field("shortname", self.shortname);
        field("sublabel", self.sublabel);
        field("description", self.description);
        field("modEnum", self.modEnum);
        field("blockInMultiplayer", self.blockInMultiplayer);
        field("modPillowColor", self.modPillowColor);
        field("scoreMultiplier", self.scoreMultiplier);
        field("rpMultiplier", self.rpMultiplier);
    }
};

}  // namespace InGame::Menu::Mods

// Colours in data files: {"r": 1, "g": 0.5, "b": 0, "a": 1}; a missing alpha is opaque.
template <>
struct platform::json::JsonAdapter<engine::Color> {
    static Json Write(const engine::Color& c);
    static void Read(const Json& value, std::string_view context, engine::Color& out);
};

class SODB {
public:
    int32_t lastUsedId = -1;
    std::vector<SaberSO> sabers;
    std::vector<TailSO> tails;
    std::vector<LocationSO> locations;
    std::vector<InGame::Menu::Mods::ModSO> mods;

    // The database shipped with the game, read from the assets folder at first use. Throws
    // platform::json::JsonError or std::runtime_error when the file is missing or broken.
    static const SODB& Instance();
    static SODB Load(const std::string& path);
    static SODB Parse(std::string_view json);

    static std::string AssetPath();  // assets folder + "/shop/SODB.json"

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("lastUsedId", self.lastUsedId);
        field("sabers", self.sabers);
        field("tails", self.tails);
        field("locations", self.locations);
        field("mods", self.mods);
    }
};

// Folds modifiers through ModSO::ApplyEnum, starting from None.
template <typename Range>
InGame::Game::Scoring::Mods::ModEnum FoldMods(const Range& mods) {
    auto result = InGame::Game::Scoring::Mods::ModEnum::None;
    for (const auto& mod : mods) result = mod.ApplyEnum(result);
    return result;
}
