#pragma once
// The profile editor: the own password and e-mail (a new address is confirmed with a mailed code
// once the account has one), and a new avatar or background picked from the gallery, cropped and
// uploaded.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "net/records/AccountRecords.h"
#include "social/AccountWindows.h"

namespace Multiplayer::Accounts {
class AccountUI;
}

namespace Profile {

class ProfileUI;

class ProfileEditUI : public engine::Component, public Multiplayer::Accounts::IProfileEditWindow {
public:
    engine::Ref<Multiplayer::Accounts::AccountUI> ui;
    engine::Ref<ProfileUI> profile;
    engine::Ref<engine::GameObject> body, viewBody;
    engine::Ref<engine::ui::InputField> currentPasswordField, password1Field, password2Field;
    // The new password of the change under way; held only until the server has answered.
    std::string newpassword;
    engine::Ref<engine::ui::Text> currentEmailText;
    engine::Ref<engine::ui::InputField> newEmailField, codeField;
    std::string newEmail;
    engine::Ref<engine::GameObject> newEmailCodeLine;

    void Open();
    void OnPasswordChangeBtnClick();
    void OnChangePassword(const OperationMessage& op) override;
    void OnEmailChangeCodeBtnClick();
    void OnEmailChangeBtnClick();
    void OnChangeEmail(const OperationMessage& op) override;
    void OnAvatarBtnClick();
    void OnBackgroundBtnClick();

    enum class PictureKind { Avatar, Background };
    // The picture of the file at `path`, cut as the kind asks, shown and uploaded; public for the
    // desktop's path window and for tests.
    void UsePictureFile(PictureKind kind, const std::string& path);

private:
    void PickPicture(PictureKind kind);
    void Upload(PictureKind kind, std::shared_ptr<engine::Texture> picture);
    void ShowMessage(const std::string& text);
};

}  // namespace Profile
