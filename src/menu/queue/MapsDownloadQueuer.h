#pragma once
// The menu's download window: a panel that slides in with one row per queued download (cover,
// place, track name, mapper, progress circle, check or error mark, cancel button), expands and
// collapses, and closes by itself once every download is complete while it is collapsed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Widgets.h"
#include "maps/MapsDownloadQueue.h"

class TrackListUI;

namespace InGame::Menu::Maps {

class MapsDownloadQueuer;

class MapsDownloadQueueItem : public DownloadRow {
public:
    engine::Ref<MapsDownloadQueuer> queuer;
    TaskPtr task;
    engine::Ref<engine::ui::Image> background;
    engine::Ref<engine::ui::Text> placeText, tracknameText, mapperText;
    engine::Ref<engine::ui::RawImage> coverImage;
    engine::Ref<engine::ui::Image> progressCircle;
    engine::Ref<engine::ui::Text> progressText;
    // What is switched on and off with the circle (the circle's own object when unset).
    engine::Ref<engine::GameObject> progressRoot;
    engine::Ref<engine::GameObject> completeCheckmark, completeError, cancelBtn, hideQueueWindowBtn, closeWindowBtn;

    // The first row stands out from the others.
    static constexpr engine::Color kFirstBackground = engine::ui::theme::kSurfaceHigh;
    static constexpr engine::Color kRegularBackground = engine::ui::theme::kSurfaceRaised;

    void RefreshFirst(const TaskPtr& t, int count, bool closeShown);
    void RefreshRegular(const TaskPtr& t);
    void ShowProgress(int percentage) override;
    void ShowOutcome(bool success) override;
    // The buttons; a row copied from the template binds them when it wakes.
    engine::Ref<engine::ui::Button> cancelButton, hideButton, closeButton;

    void OnCancelBtnClick();
    void Awake() override;
    void Update() override;

private:
    void SetProgressShown(bool shown);
    void RefreshCommon(const TaskPtr& t);
};

class MapsDownloadQueuer : public engine::Component {
public:
    engine::Ref<TrackListUI> listUI;
    engine::Ref<engine::ui::UiAnimator> animator;
    engine::Ref<engine::Transform> content;
    engine::Ref<engine::GameObject> hideImage, closeImage;
    engine::Ref<MapsDownloadQueueItem> headerItem;
    // The row template rows are copied from (kept hidden in the container).
    engine::Ref<engine::GameObject> rowTemplate;
    std::function<void()> onDownloaded;
    bool isExpanded = false;
    std::vector<engine::Ref<MapsDownloadQueueItem>> items;

    void Start() override;
    TaskPtr AddTask(const std::string& trackname, const std::string& mapper);
    void RemoveTask(MapsDownloadQueueItem* row);
    TaskPtr ActiveTask() const;
    void OnCloseBtnClick();
    void OnExpandBtnClick();
    void RefreshItems();
    void OnTaskCompleted();
    void Close();
    // The animator state last played (tests and the gallery).
    const std::string& lastState() const { return lastState_; }

private:
    void AddItem(const TaskPtr& task);
    void Play(const std::string& state);
    engine::Routine IClose();
    std::string lastState_;
};

}  // namespace InGame::Menu::Maps
