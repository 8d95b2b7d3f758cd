#pragma once
// The tutorial offer of the menu, shown to a new player: on yes it asks the game server for the
// tutorial map and, as the two switches ask, for easy and hard starter maps, queues them all for
// download, follows the tutorial map's download and then lets the player start it with the
// tutorial preset. The starter maps go on downloading in the background.
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Widgets.h"
#include "maps/MapsDownloadQueue.h"
#include "menu/queue/MapsDownloadQueuer.h"

class TutorialManager : public engine::Component {
public:
    engine::Ref<engine::GameObject> overlay;       // the whole offer
    engine::Ref<engine::GameObject> body;          // the question, its switches and buttons
    engine::Ref<engine::GameObject> progressBody;  // the download view
    engine::Ref<engine::ui::ProgressBar> progressBar;
    engine::Ref<engine::GameObject> completeCheckmark;
    engine::Ref<engine::ui::Button> startTutorialMapBtn;
    engine::Ref<engine::ui::Toggle> easyMapsToggle, hardMapsToggle;
    engine::Ref<InGame::Menu::Maps::MapsDownloadQueuer> queuer;
    // The download view's line: under way, ready, or failed.
    engine::Ref<engine::ui::Text> statusText;

    bool isWaitingForStart = false;
    std::pair<std::string, std::string> tutorialKeyPair;  // (track name, mapper nick)
    InGame::Menu::Maps::TaskPtr tutorialMapTask;

    void ShowOverlay();
    // Yes: the requests run on; nothing awaits them.
    void OnContinueBtnClick();
    void OnNoBtnClick();
    void OnStartMapBtnClick();
    // The offer's close button, which the download view keeps as its way out.
    void OnCloseBtnClick();

    void Update() override;

    // The requests of a yes are under way.
    bool requesting() const { return requesting_; }

private:
    static engine::Task<void> Continue(engine::Ref<TutorialManager> self);
    void ShowState(InGame::Menu::Maps::MapDownloadTask::State state, int percentage);
    bool requesting_ = false;
};
