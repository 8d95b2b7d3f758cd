// The coin shop: its saber, trail and location lists for a logged-in player with coins and a few
// items bought, the colour choice with its picker and quick colours, and the shop of a guest.
#include <memory>

#include "app/gallery/Gallery.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/ThemedControls.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/SSytem.h"
#include "maps/ShopDatabase.h"
#include "menu/shop/ShopPage.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/records/AccountRecords.h"

using namespace engine;
using InGame::Shop::BuildShopPage;
using InGame::Shop::ShopPage;

namespace {

using Purchase = KorvaneServer::Models::Database::PurchaseModel;

// The shop talks to no server here: the connection it asks for goes to a closed loopback port.
void NoServer() {
    InGame::Multiplayer::NetConfigurationModel config;
    config.ServerType = GameNet::NetCore::ConnectionType::Local;
    config.ServerUrl = "http://127.0.0.1:9";
    // Shop calls this before it builds the page, so that the page finds this address when it first
    // asks for a connection.
    GameNet::NetCore::SetConfig(config);
}

// Nova has played for a while: 1240 coins, the Neon and Ember sabers, the Comet trail and the
// Space Road bought; Neon in the left hand, Ember in the right.
void LoggedInPlayer() {
    auto account = std::make_shared<KorvaneServer::Multiplayer::Accounts::AccountData>();
    account->Id = 12;
    account->Nick = "NovaSky";
    account->Coins = 1240;
    // Each row holds the purchase's own id, the item's number, its key and the price paid. The
    // item numbers of the two sabers, 1 and 3, are the ones selected for the hands below.
    account->Purchases = std::vector<Purchase>{{101, 1, "saber_neon", 150},
                                               {102, 3, "saber_ember", 450},
                                               {103, 8, "tail_comet", 200},
                                               {104, 11, "location_spaceroad", 500}};
    // The account is shared by the whole program, and setting it is what makes the player count as
    // logged in. It has to be in place before the page is built.
    GameNet::Payload::Account = account;
    // A reference to the shared preferences, so the assignments below change what the shop reads
    // and not a copy.
    Prefs& prefs = AdvancedSaveManager::prefs();
    prefs.selectedLeftSaberId = 1;
    prefs.selectedRightSaberId = 3;
    // The trail and the location are selected as 1 although their purchases carry 8 and 11, so
    // unlike the saber ids these are not the item numbers from the list above.
    prefs.selectedSaberEffect = 1;
    prefs.selectedMapId = 1;
}

// Builds the shop and opens one of its lists: 0 keeps the tab the page starts on, a higher number
// switches to that tab. Anything the page should read while it is built, such as the account or
// the colours, must be set before this call.
ShopPage Shop(gallery::Stage& stage, int tab) {
    NoServer();
    ui::Canvas* canvas = ui::controls::ScreenCanvas("Menu canvas");
    InGame::Shop::ShopPageOptions options;
    // An empty function stands in for the sign-in window, so a press on that button has something
    // to call and does nothing.
    options.openSignIn = [] {};
    ShopPage page = BuildShopPage(canvas->transform(), SODB::Instance(), options);
    if (tab > 0) {
        // Tab 3, for example, is found as "Frame/Sidebar/Tab3". The path depends on the names
        // BuildShopPage gives its objects, so a rename there has to be followed here.
        GameObject* toggle = page.root->transform()->Find("Frame/Sidebar/Tab" + std::to_string(tab))->gameObject();
        // Turning the toggle on takes the same way as a player's choice of tab, rather than
        // showing the list by hand.
        toggle->GetComponent<ui::Toggle>()->SetIsOn(true);
    }
    stage.Frames(4);
    return page;
}

const gallery::Registration sabers{"shop", [](gallery::Stage& stage) {
                                       LoggedInPlayer();
                                       Shop(stage, 0);
                                   }};

const gallery::Registration trails{"shop-trails", [](gallery::Stage& stage) {
                                       LoggedInPlayer();
                                       Shop(stage, 1);
                                   }};

const gallery::Registration locations{"shop-locations", [](gallery::Stage& stage) {
                                          LoggedInPlayer();
                                          Shop(stage, 2);
                                      }};

const gallery::Registration colours{"shop-colours", [](gallery::Stage& stage) {
                                        LoggedInPlayer();
                                        // The colour and the three slider values are stored before
                                        // the page exists, so its controls start out with them.
                                        SSytem::leftColor(Color(1, 0.24f, 0.43f));
                                        SSytem::GlowPowerSaberLeft(70);
                                        SSytem::GlowPowerCubeRight(35);
                                        SSytem::TrailLength(80);
                                        Shop(stage, 3);
                                    }};

const gallery::Registration picker{"shop-colour-picker", [](gallery::Stage& stage) {
                                       LoggedInPlayer();
                                       ShopPage page = Shop(stage, 3);
                                       // The picker is opened for a saber colour first and given
                                       // its colour afterwards, so that the new colour belongs to
                                       // the choice just opened.
                                       page.colors->OnSaberColorBtnClick(1);
                                       page.picker->SetColor(Color(0.24f, 0.65f, 1));
                                       stage.Frames(3);
                                   }};

const gallery::Registration quick{"shop-quick-colours", [](gallery::Stage& stage) {
                                      LoggedInPlayer();
                                      // Set ahead of the build like the values of the colour shot,
                                      // while the quick colours can only be opened on the finished
                                      // page.
                                      SSytem::leftDirColor(ui::theme::Hex(0xFFC53D));
                                      ShopPage page = Shop(stage, 3);
                                      page.helper->OpenColorSelectWindow(2);
                                      stage.Frames(3);
                                  }};

// Differs from the first shot only in that no account is set, so it relies on starting without one
// left over from another shot.
const gallery::Registration guest{"shop-guest", [](gallery::Stage& stage) { Shop(stage, 0); }};

}  // namespace
