// Coins and purchases on the game server, priced by the shop table of assets/shop.
#include <gtest/gtest.h>

#include "GameFixture.h"

using namespace server_test;

namespace {

class ShopTest : public GameTest {};

int Coins(HubPlayer& player, const std::string& nick) {
    player.Result("Accounts_View", {nick});
    return player.EventArgument("Accounts_OnView")["coins"];
}

TEST_F(ShopTest, CoinsArriveOnceFromTheGameThenBuyItemsAtTheServersPrice) {
    auto ann = Player();
    ann->Join("Ann");
    // The Neon saber: purchase id 1, 150 coins in the shop table; the Wall Map location: 14, 1500.
    const auto* neon = server->game().shop().ByPurchaseId(1);
    ASSERT_NE(neon, nullptr);
    EXPECT_EQ(neon->cost, 150);
    EXPECT_EQ(neon->purchaseName, "saber_neon");

    EXPECT_TRUE(ann->Result("Shop_TryBuy", {"Ann", 1}).is_null());  // no coins held yet
    ann->Result("Shop_SyncCoins", {"Ann", 500});
    EXPECT_EQ(Coins(*ann, "Ann"), 500);
    EXPECT_NE(ann->Error("Shop_SyncCoins", {"Ann", 9000}), "");  // once only
    EXPECT_EQ(Coins(*ann, "Ann"), 500);

    Json bought = ann->Result("Shop_TryBuy", {"Ann", 1});
    ASSERT_TRUE(bought.is_object()) << bought.dump();
    EXPECT_EQ(bought["itemId"], 1);
    EXPECT_EQ(bought["name"], "saber_neon");
    EXPECT_EQ(bought["cost"], 150);
    EXPECT_GT(bought["id"].get<int>(), 0);
    EXPECT_EQ(Coins(*ann, "Ann"), 350);
    EXPECT_TRUE(ann->Result("Shop_TryBuy", {"Ann", 1}).is_null());   // owned already
    EXPECT_TRUE(ann->Result("Shop_TryBuy", {"Ann", 14}).is_null());  // 1500 > 350
    EXPECT_TRUE(ann->Result("Shop_TryBuy", {"Ann", 99}).is_null());  // no such item
    EXPECT_EQ(Coins(*ann, "Ann"), 350);
    EXPECT_EQ(ann->Result("Shop_IsPurchaseBought", {"Ann", 1}), true);
    EXPECT_EQ(ann->Result("Shop_IsPurchaseBought", {"Ann", 2}), false);

    // The menu's location unlock spends coins; nothing earns them this way.
    ann->Result("Shop_SendCoins", {"Ann", -100});
    EXPECT_EQ(Coins(*ann, "Ann"), 250);
    EXPECT_NE(ann->Error("Shop_SendCoins", {"Ann", 100}), "");
    EXPECT_NE(ann->Error("Shop_SendCoins", {"Ann", -251}), "");
    EXPECT_NE(ann->Error("Shop_SendCoins", {"Ann", 1e12}), "");
    EXPECT_EQ(Coins(*ann, "Ann"), 250);

    // The log-in record holds the purchases and the coins.
    Json record = Player()->LogIn("Ann", "secret")["account"];
    EXPECT_EQ(record["coins"], 250);
    ASSERT_EQ(record["purchases"].size(), 1u);
    EXPECT_EQ(record["purchases"][0], bought);
}

TEST_F(ShopTest, PurchasesTheGameKeptMoveToTheAccountOnce) {
    auto ann = Player();
    ann->Join("Ann");
    // Sabers 0 (free) and 2, trail 1, locations 0 (always set) and 3 (prefs' mapUnlocked2).
    Json moved = ann->Result("Shop_UpgradePurchases",
                             {"Ann", {true, false, true}, {false, true}, {true, false, false, true, false}});
    std::vector<int> items;
    for (const auto& p : moved) items.push_back(p["itemId"]);
    EXPECT_EQ(items, (std::vector<int>{0, 2, 8, 10, 13}));
    EXPECT_EQ(moved[1]["name"], "saber_crystal");
    EXPECT_EQ(moved[1]["cost"], 300);
    // A second move changes nothing, whatever it claims.
    Json again = ann->Result("Shop_UpgradePurchases",
                             {"Ann", {true, true, true, true, true, true, true}, Json::array(), Json::array()});
    EXPECT_EQ(again, moved);
    EXPECT_EQ(Coins(*ann, "Ann"), -1);
    // Flags past the table, and lists that are not flags.
    auto bob = Player();
    bob->Join("Bob");
    Json none = bob->Result("Shop_UpgradePurchases",
                            {"Bob", {false, false, false, false, false, false, false, true}, nullptr, Json::array()});
    EXPECT_EQ(none, Json::array());
    EXPECT_NE(bob->Error("Shop_UpgradePurchases", {"Bob", {1, 0}, Json::array(), Json::array()}), "");
    EXPECT_NE(bob->Error("Shop_UpgradePurchases", {"Bob", Json::array({true}), Json::array()}), "");
}

TEST_F(ShopTest, PlaysEarnCoinsOnTopOfTheSyncedCount) {
    auto ann = Player();
    ann->Join("Ann");
    ann->Result("Shop_SyncCoins", {"Ann", 40});
    Json play = Json::parse(R"({"map":{"group":{"author":"A","name":"B"},"nick":"M"},"nick":"Ann",
        "difficultyName":"Easy","difficulty":{"id":1,"name":"Easy","stars":2},"score":960,"missed":0,"cubesSliced":50})");
    EXPECT_EQ(ann->Result("SendReplay", {play})["coins"], 30);  // 960 x 0.0625 x 0.5
    EXPECT_EQ(Coins(*ann, "Ann"), 70);
    EXPECT_EQ(ann->Result("Shop_TryBuy", {"Ann", 1}), Json());  // 150 > 70
}

}  // namespace
