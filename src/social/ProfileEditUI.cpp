/*
 * Checks what the player enters in the profile editor, sends it to the server and brings the
 * screen up to date when the reply arrives. The password and e-mail handlers either mark a field
 * and stop, or send a request; newpassword and newEmail carry the value over to OnChangePassword
 * and OnChangeEmail. A picture goes from PickPicture to UsePictureFile, which loads it and has it
 * cropped, and then to Upload, which shows it before the server has answered. Picker, cropper and
 * upload callbacks hold a Ref to the editor and test it, because the page may be gone when they
 * run.
 */
#include "social/ProfileEditUI.h"

#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "kit/HelperUI.h"
#include "maps/ProjectManager.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/WebAPI.h"
#include "platform/device/PicturePicker.h"
#include "platform/text/Trim.h"
#include "social/AccountUI.h"
#include "social/ProfileUI.h"

namespace Profile {

using engine::Localization;
using GameNet::Payload;
using SA = GameNet::NetCore::ServerActions;
using InGame::Helpers::HelperUI;
using platform::device::CropRect;
using platform::device::CropSettings;

namespace {

// An empty string counts as blank too, since the search then finds nothing either.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

std::string TextOf(const engine::Ref<engine::ui::InputField>& field) { return field ? field->text() : std::string(); }

void Mark(const engine::Ref<engine::ui::InputField>& field, bool correct) {
    if (field) HelperUI::ColorInputField(field.get(), correct);
}

// Copies the crop rectangle into a new texture, row by row. A 2 by 2 crop at (10, 20) reads (10,
// 20), (11, 20), (10, 21), (11, 21), the order in which SetPixels is given them. The rectangle is
// not clamped here, so it has to lie within the picture.
std::shared_ptr<engine::Texture> Cut(const engine::Texture& picture, const CropRect& crop) {
    auto out = std::make_shared<engine::Texture>(crop.width, crop.height);
    std::vector<engine::Color32> pixels;
    // The cast comes before the multiplication, so the product is computed as a size_t and not as
    // an int.
    pixels.reserve(static_cast<std::size_t>(crop.width) * crop.height);
    for (int y = 0; y < crop.height; ++y)
        for (int x = 0; x < crop.width; ++x) pixels.push_back(picture.GetPixel(crop.x + x, crop.y + y));
    out->SetPixels(std::move(pixels));
    out->Apply();
    return out;
}

}  // namespace

void ProfileEditUI::ShowMessage(const std::string& text) {
    if (auto* account = ui.get()) account->ShowMessage(text);
}

void ProfileEditUI::Open() {
    if (body) body->SetActive(true);
    if (viewBody) viewBody->SetActive(false);
    std::string email = Payload::Account ? Payload::Account->Email : std::string();
    if (currentEmailText) currentEmailText->SetText(Blank(email) ? "-" : email);
    // The code line belongs to accounts that already have an address; a first address is set
    // without a code in OnEmailChangeBtnClick.
    if (newEmailCodeLine) newEmailCodeLine->SetActive(!email.empty());
}

void ProfileEditUI::OnPasswordChangeBtnClick() {
    // Marks from an earlier attempt are cleared first, so what is red afterwards belongs to this
    // press.
    Mark(currentPasswordField, true);
    Mark(password1Field, true);
    Mark(password2Field, true);
    if (!Payload::Account) return;
    if (Blank(TextOf(currentPasswordField))) {
        Mark(currentPasswordField, false);
        return;
    }
    if (TextOf(password1Field) != TextOf(password2Field)) {
        Mark(password2Field, false);
        return;
    }
    // Kept apart from the field because the player can edit that before the reply arrives, while
    // RefreshSession needs the password that was sent.
    newpassword = TextOf(password1Field);
    SA::Account::ChangePassword(Payload::Account->Nick, TextOf(currentPasswordField), newpassword);
}

void ProfileEditUI::OnChangePassword(const OperationMessage& op) {
    bool ok = op.Type == OperationMessage::OperationType::Success;
    ShowMessage(Localization::Get(ok ? "PasswordChangeOk" : "PasswordChangeNotOk"));
    if (ok) {
        // The session is refreshed with the new password, so this has to run before newpassword is
        // cleared below.
        if (auto* account = ui.get()) account->RefreshSession(newpassword);
        // The passwords have done their work; they are not left on the screen.
        for (auto* field : {currentPasswordField.get(), password1Field.get(), password2Field.get()})
            if (field) field->SetTextWithoutNotify("");
    }
    // Cleared after a refusal as well, so the password is not held past the reply.
    newpassword.clear();
}

void ProfileEditUI::OnEmailChangeCodeBtnClick() {
    Mark(newEmailField, true);
    if (!Payload::Account) return;
    std::string email = TextOf(newEmailField);
    // A light check for an at sign: "abc" is marked and stopped here, "abc@host" is sent on.
    if (email.find('@') == std::string::npos) {
        Mark(newEmailField, false);
        return;
    }
    // Remembers the address the code is requested for. OnChangeEmail stores this one, even if the
    // field has been edited since.
    newEmail = email;
    SA::Account::SendChangeEmailCode(Payload::Account->Nick, email);
}

void ProfileEditUI::OnEmailChangeBtnClick() {
    Mark(newEmailField, true);
    Mark(codeField, true);
    if (!Payload::Account) return;
    std::string email = TextOf(newEmailField);
    if (email.find('@') == std::string::npos) {
        Mark(newEmailField, false);
        return;
    }
    bool hasEmail = !Payload::Account->Email.empty();
    if (hasEmail && Blank(TextOf(codeField))) {
        Mark(codeField, false);
        return;
    }
    if (!hasEmail) {
        newEmail = email;
        SA::Account::ChangeEmptyEmail(Payload::Account->Nick, email);
    } else {
        // The request carries the code but no address; the address was given when the code was
        // requested. White space around a pasted code is trimmed off.
        SA::Account::ChangeEmail(Payload::Account->Nick,
                                 std::string(platform::text::TrimWhiteSpace(TextOf(codeField))));
    }
}

void ProfileEditUI::OnChangeEmail(const OperationMessage& op) {
    if (op.Type != OperationMessage::OperationType::Success) {
        // The server's message serves as a localization key here, unlike the fixed keys used for
        // passwords.
        ShowMessage(Localization::Get(op.Message));
        return;
    }
    if (currentEmailText) currentEmailText->SetText(newEmail);
    if (Payload::Account) Payload::Account->Email = newEmail;
    // The account has an address from now on, so its next change needs a code, even if this was
    // its first.
    if (newEmailCodeLine) newEmailCodeLine->SetActive(true);
    if (codeField) codeField->SetTextWithoutNotify("");
    ShowMessage(Localization::Get("EmailChangeOk"));
}

void ProfileEditUI::OnAvatarBtnClick() { PickPicture(PictureKind::Avatar); }

void ProfileEditUI::OnBackgroundBtnClick() { PickPicture(PictureKind::Background); }

void ProfileEditUI::PickPicture(PictureKind kind) {
    if (!Payload::Account) return;
    engine::Ref<ProfileEditUI> self(this);
    platform::device::GalleryPicker::PickImage(
        Localization::Get(kind == PictureKind::Avatar ? "SelectAvatar" : "SelectBackground"), "image/*",
        [self, kind](std::optional<std::string> path) {
            // No path means that nothing was chosen, and the editor stays as it was.
            if (self && path) self->UsePictureFile(kind, *path);
        });
}

void ProfileEditUI::UsePictureFile(PictureKind kind, const std::string& path) {
    std::shared_ptr<engine::Texture> picture = ProjectManagement::ProjectManager::LoadTexture(path);
    if (!picture) {
        engine::Log::Warning("social", "The chosen file is not a picture the game can read: " + path);
        ShowMessage(Localization::Get("Social.NotAPicture"));
        return;
    }
    CropSettings settings;
    // Equal limits of 1 force a square avatar. A background keeps the cropper's default limits.
    if (kind == PictureKind::Avatar) settings.minAspectRatio = settings.maxAspectRatio = 1;
    settings.ovalSelection = false;
    settings.keepReadable = true;
    engine::Ref<ProfileEditUI> self(this);
    // The callback holds the loaded picture, which keeps it alive until Cut has read its pixels. A
    // cancelled crop ends here with nothing uploaded.
    platform::device::ImageCropper::Crop(picture->width(), picture->height(), settings,
                                         [self, kind, picture](std::optional<CropRect> crop) {
                                             if (!self || !crop) return;
                                             self->Upload(kind, Cut(*picture, *crop));
                                         });
}

void ProfileEditUI::Upload(PictureKind kind, std::shared_ptr<engine::Texture> picture) {
    if (!Payload::Account) return;
    std::string nick = Payload::Account->Nick;
    // The page shows the new picture at once. If the upload is refused, the callback below has the
    // account reload the server's picture, which replaces this preview.
    if (auto* page = profile.get()) {
        if (kind == PictureKind::Avatar)
            page->ShowAvatarPicture(picture);
        else
            page->ShowBackgroundPicture(picture);
    }
    engine::Ref<ProfileEditUI> self(this);
    auto done = [self, kind](const OperationMessage& answer) {
        ProfileEditUI* editor = self.get();
        if (!editor) return;
        // The picture the server keeps is shown again either way; a refusal also says so.
        if (answer.Type == OperationMessage::OperationType::Fail) {
            engine::Log::Warning("social", "The picture upload was refused: " + answer.Message);
            editor->ShowMessage(Localization::Get("Social.PictureUploadFailed"));
        }
        if (auto* account = editor->ui.get()) {
            if (kind == PictureKind::Avatar)
                account->SaveAvatarToCache(true);
            else
                account->SaveBackgroundToCache(true);
        }
    };
    if (kind == PictureKind::Avatar)
        Web::WebAPI::UploadAvatar(nick, *picture, done);
    else
        Web::WebAPI::UploadBackground(nick, *picture, done);
}

}  // namespace Profile
