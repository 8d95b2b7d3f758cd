/*
 * Fills one row of a map list and passes its taps on. Awake binds the button, and Setup stores the
 * map and the menu, then writes texts, badges and the likes bar at once. The cover and the passed
 * marker arrive later, through a callback and a task, so both hold Refs and test them before
 * touching the row.
 */
#include "menu/lists/GroupPresenter.h"

#include "engine/core/GameObject.h"
#include "engine/core/Task.h"
#include "maps/CoversManager.h"
#include "menu/MenuScript_v2.h"
#include "menu/lists/TrackListUI.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/records/AccountRecords.h"

using namespace engine;

namespace InGame::UI::Menu::MapsData {

float LikesSlider::GetSliderValue(int likes, int dislikes) {
    // Without dislikes the bar is full, which also keeps 0 likes and 0 dislikes from dividing by
    // zero. With 3 likes and 1 dislike the result is 3 / 4 = 0.75.
    if (dislikes == 0) return 1;
    return static_cast<float>(likes) / static_cast<float>(likes + dislikes);
}

void LikesSlider::Refresh(int likes, int dislikes) {
    if (slider) slider->SetValueWithoutNotify(GetSliderValue(likes, dislikes));
    if (likesText) likesText->SetText(std::to_string(likes));
    if (dislikesText) dislikesText->SetText(std::to_string(dislikes));
}

}  // namespace InGame::UI::Menu::MapsData

namespace {

// The hub's answer shows or hides the marker when the row still has one; a failed question
// leaves it as it was.
Task<void> AskPassed(Ref<GameObject> marker, std::string nick, std::string author, std::string name) {
    bool passed = co_await GameNet::NetCore::ServerActions::Account::IsPassed(nick, author, name);
    // The row may have gone while the answer was awaited, so the marker is tested after the wait.
    if (marker) marker->SetActive(passed);
}

}  // namespace

void GroupPresenter::Setup(std::shared_ptr<InGame::Models::MapsData> group, MenuScript_v2* menuScript,
                           bool coverFromServer, bool ownMusic) {
    (void)ownMusic;
    groupInfo = std::move(group);
    menu = menuScript;
    // A null map leaves the widgets as they were, and OnClick then ignores taps because groupInfo
    // is empty.
    if (!groupInfo) return;
    if (authorText) authorText->SetText(groupInfo->Author);
    if (nameText) nameText->SetText(groupInfo->Name);
    isLocalItem = !coverFromServer;

    if (coverImage) {
        // The default icon fills only an empty image, so a cover already there stays until another
        // arrives.
        if (TrackListUI::defaultIcon && !coverImage->texture) coverImage->texture = TrackListUI::defaultIcon;
        CoversManagement::CoversManager::AddMapPackage(
            coverImage, groupInfo->Trackname(), "", [self = Ref<GroupPresenter>(this)](CoversManagement::TexturePtr) {
                if (self) self->RefreshBackgroundImage();
            });
    }

    if (likesSlider) likesSlider->Refresh(groupInfo->Likes, groupInfo->Dislikes);
    if (downloadsText) downloadsText->SetText(std::to_string(groupInfo->Downloads));
    if (gamesText) gamesText->SetText(std::to_string(groupInfo->PlayCount));
    if (viewsText) viewsText->SetText(std::to_string(groupInfo->Launches));

    if (approvedContainer) approvedContainer->SetActive(groupInfo->IsApproved);
    // Approved wins over new, so at most one of the two badges shows.
    if (newContainer) newContainer->SetActive(groupInfo->IsNew() && !groupInfo->IsApproved);

    if (isPassedImage) isPassedImage->SetActive(false);
    if (GameNet::Payload::Account)
        AskPassed(isPassedImage, GameNet::Payload::Account->Nick, groupInfo->Author, groupInfo->Name);
}

void GroupPresenter::Awake() {
    if (button)
        button->onClick.AddListener([self = Ref<GroupPresenter>(this)] {
            if (self) self->OnClick();
        });
}

void GroupPresenter::OnClick() {
    if (menu && groupInfo) menu->OnTrackItemClicked(this);
}

void GroupPresenter::RefreshBackgroundImage() {
    // Shares the cover's texture with the background; it runs from the cover callback, once the
    // cover has changed.
    if (backgroundCoverImage && coverImage) backgroundCoverImage->texture = coverImage->texture;
}
