#pragma once
// The profile page: one account's nick, avatar and background, online state, ranking place, play
// time, points, accuracy, score, hits, grade counts, published maps and five best plays, with the
// buttons to invite or remove a friend, to edit the own profile and to log out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "net/NetCore.h"
#include "net/records/AccountRecords.h"
#include "net/records/RecordJson.h"
#include "net/records/ReplayRecords.h"
#include "social/AccountWindows.h"
#include "social/SocialStyle.h"

class FriendsUI;
namespace Multiplayer::Accounts {
class AccountUI;
}

namespace Profile {

class ProfileEditUI;

// One row of the best plays.
class ReplayItemUI : public engine::Component {
public:
    using ReplayData = KorvaneServer::Dtos::Mapping::ReplayData;

    ReplayData data;
    engine::Ref<engine::ui::Text> mapText, nickText, difficultyText, scoreText, missedText, accuracyText, rpText;
    engine::Ref<engine::ui::Text> gradeText;
    engine::Ref<engine::ui::Image> gradeBadge;

    void Refresh(const ReplayData& play);
};

class ProfileUI : public engine::Component, public Multiplayer::Accounts::IProfileWindow {
public:
    using AccountData = KorvaneServer::Multiplayer::Accounts::AccountData;
    using ReplayData = KorvaneServer::Dtos::Mapping::ReplayData;

    engine::Ref<ProfileEditUI> editui;
    engine::Ref<FriendsUI> friendsUI;
    engine::Ref<Multiplayer::Accounts::AccountUI> accountUI;
    // The account shown now; none until the first.
    std::shared_ptr<AccountData> data;
    engine::Ref<engine::ui::UiAnimator> anim;
    engine::Ref<engine::GameObject> page;
    engine::Ref<engine::GameObject> body, editBody;
    engine::Ref<social::style::AvatarView> avatarImage;
    engine::Ref<engine::ui::Text> nickText;
    engine::Ref<engine::ui::RawImage> backgroundImage;
    std::shared_ptr<engine::Texture> defaultBackground, defaultAvatar;
    engine::Ref<engine::ui::RectTransform> header;
    engine::Ref<engine::GameObject> devIcon;
    engine::Ref<engine::ui::Text> onlineText;
    engine::Ref<engine::GameObject> onlineCircle;
    engine::Ref<engine::ui::Button> writeBtn, addFriendBtn, removeFriendBtn, editBtn, endEditBtn, logoutBtn;
    engine::Ref<engine::ui::Text> placeText, inGameText, RPText, accuracyText, scoreText, hitText, maxComboText;
    engine::Ref<engine::ui::LayoutGroup> shortStatLayout;
    engine::Ref<engine::ui::Text> publishedMapsText, publishedPlayText, publishedLikesText;
    engine::Ref<engine::Transform> bestReplaysContent;  // first child: the row template
    engine::Ref<engine::GameObject> noBestResultsText;
    engine::Ref<engine::ui::Text> GradeTextSS, GradeTextS, GradeTextA, GradeTextB, GradeTextC, GradeTextD;

    bool HoldsAccount() const override { return data != nullptr; }
    void ShowOwnAccount() override;
    void ShowAccount(std::shared_ptr<AccountData> account) override;
    void OnGetAvatar(const std::vector<uint8_t>& bytes) override;
    void OnGetBackground(const std::vector<uint8_t>& bytes) override;

    void OnEditBtnClick();
    void OnEndEditBtnClick();
    void OnAddFriendBtnClick();
    void OnRemoveFriendBtnClick();
    void OnLogoutBtnClick();
    void Open();
    void Close();
    void ShowButtons(bool isViewPage, const AccountData& account);
    // Shows a picture the player has just chosen, before the server has it.
    void ShowAvatarPicture(const std::shared_ptr<engine::Texture>& texture);
    void ShowBackgroundPicture(const std::shared_ptr<engine::Texture>& texture);

    // "2d 3h 4m 5s": four groups, none left out.
    static std::string GetTimeString(int64_t ticks);
    // A last-seen text: minutes or hours ago today, "yesterday" with the time, else the date.
    static std::string GetDateTimeString(GameNet::UtcTime lastSeen, GameNet::UtcTime now);
    static std::string GetDateTimeString(GameNet::UtcTime lastSeen);

    void Update() override;
    void LateUpdate() override;

private:
    void FitBackground();
    void RequestBestReplays(const std::string& nick);
    void OnGetBestReplays(const std::vector<ReplayData>& plays);
    bool ShowsOwnAccount() const;

    std::shared_ptr<engine::Texture> backgroundTexture_;
    float fittedWidth_ = -1;
    // The registry the best-plays handler was subscribed to (a new one after each configuration).
    std::weak_ptr<GameNet::NetCore::Subscriptions> bestReplaysRegistry_;
};

}  // namespace Profile
