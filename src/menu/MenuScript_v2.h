#pragma once
// The menu scene's controller: it readies the process for the menu when the scene is created,
// fills the menu in a fixed order at start (version, stage prices, folders, developer options,
// the downloaded maps, the stage pager and its locks, coins, the update check and the server
// message, achievements, the background, the launch ping), lets the editor hand-over poll every
// frame, and carries the main screen's handlers (stage choice and unlock, links, the server
// message panel).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/render/Texture.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "kit/Grids.h"
#include "kit/Wrappers.h"
#include "maps/MapCatalogue.h"
#include "scenes/TestManager.h"

class BeatmapUI;
class GroupPresenter;
class TrackListUI;

class MenuScript_v2 : public engine::Component, public Testing::ModerationMenu {
public:
    engine::Ref<engine::GameObject> debugConsole;
    std::vector<engine::Ref<engine::ui::Text>> coinsTexts;
    std::array<engine::Ref<engine::GameObject>, 4> mapLockers;
    std::array<engine::Ref<engine::ui::Text>, 4> mapsLockers;
    std::array<int, 4> mapsCosts{500, 1000, 1500, 2500};
    engine::Ref<engine::ui::Button> selectMapBtn;
    engine::Ref<engine::ui::SnapPager> mapHss;
    std::vector<engine::Ref<ColumnGridLayout>> twoColumnGrids;
    engine::Ref<engine::ui::Text> versionText;
    engine::Ref<engine::GameObject> newVersionLocker;
    engine::Ref<engine::ui::Text> newVersionText;
    // The server message panel: its animator, its background, the icon (the second picture) and
    // the third picture, and its text; the icons of an error, a warning and any other kind.
    engine::Ref<engine::ui::UiAnimator> serverMsgAnim;
    engine::Ref<engine::ui::Image> serverMsgBackground, serverMsgAccent;
    engine::Ref<engine::ui::Text> serverMsgIcon, serverMsgText;
    std::array<char32_t, 3> serverMsgSprites{};
    bool isServerMsgOpenned = false;
    // The stage background's animator, played once it is ready.
    engine::Ref<engine::ui::UiAnimator> videoPlayer;
    std::shared_ptr<engine::Texture> defaultTrackTexture;
    engine::Ref<BeatmapUI> beatmapUI;
    std::vector<engine::Ref<CustomUI>> resizableUI;
    float downloadingTimeout = 15;

    static constexpr const char* kAchievementNewMap = "NewMapNewLife";
    static constexpr const char* kAchievementShoppingSpree = "ShoppingSpree";

    void Awake() override;
    void Start() override;
    void Update() override;

    TrackListUI* trackListUI() const;

    void Configuration();
    void RefreshCoinsTexts();
    // A map group row of a list: the map page opens for it.
    void OnTrackItemClicked(GroupPresenter* item);
    void OnExtendSearchClicked(engine::ui::UiAnimator* animator);
    void SelectMap();
    void ScrollMap(int direction);
    void UnlockMap(engine::GameObject* lockerButton);
    void CloseEditorAvailableForever();
    void OpenPrivatePolicy();
    void OpenPlayMarket();
    void OpenWebsite();
    void OpenUrl(const std::string& url);
    void OnServerMsgClicked();

    // The editor hand-over's view of the map page; without a page a moderation request waits in
    // its file.
    bool IsMapPageOpen() const override;
    void OpenModeration(const Testing::TestRequest& request, const Project& project) override;

    // Whether the server's version is newer. A part that is missing counts as 0; nothing when a
    // part is no whole number.
    static std::optional<bool> isNewVer(const std::string& current, const std::string& server);
    // The version the server's reply names: its text up to the first white space.
    static std::string VersionOf(const std::string& reply);
    // "UnlockFor" and the price in coins, as the locker shows it.
    static std::string PriceText(int cost);

    // What start did, for tests: whether a data folder was missing.
    bool foldersWereMissing = false;
    // The server message as shown: kind and text (none while hidden).
    void ShowServerMessage(const std::string& reply);
    engine::Routine IUpdateCheck();
    engine::Routine IUnlockAnimation(engine::GameObject* locker, int cost);

private:
    void CreateFolders();
    void CheckShoppingSpree();
    void RequestServerMessage();
};
