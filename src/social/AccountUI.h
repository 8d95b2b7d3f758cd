#pragma once
// The menu scene's account controller: log-in, sign-up and password restore over the hub, the
// account events handed to the windows that show them, the saved session that logs the player in
// again at every connection, log-out, the own picture caches, the local coins put on an account
// the server has none for, and the logged-in player's play time.
//
// Being logged in means that GameNet::Payload::Account holds the player's account; this is the only
// place that sets it from a log-in and the only place that clears it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "net/records/AccountRecords.h"
#include "social/AccountWindows.h"

namespace Multiplayer::Accounts {

class AccountUI : public engine::Component {
public:
    // The menu's connection wrapper: none until the hub has connected once in this menu visit; the
    // play time is not counted before.
    engine::Ref<engine::Component> wrapper;
    engine::Ref<IAccountSignWindow> signUI;
    engine::Ref<IProfileWindow> profileUI;
    engine::Ref<IProfileEditWindow> profileEditUI;
    engine::Ref<engine::Component> menu;  // the menu controller; not read here
    // The log-in under way was started from the saved session: its result is not shown and it
    // writes no session.
    bool isLoginBySession = false;
    // The session text of the last log-in sent, until a successful answer saves it. It holds the
    // password, so a successful log-in and log-out empty it.
    std::string sessionToWrite;
    // Real time since start of the last play-time stamp.
    float inGameTimeSent = 0;
    engine::Ref<engine::GameObject> messageWindow;
    engine::Ref<engine::ui::Text> messageBodyText;

    // Subscribes the account event handlers to the current registry (the connection wrapper calls
    // it from its configuration callback).
    void Configuration();
    // Log-in from the saved session, after every successful connection: the legacy plain file when
    // there is one (deleted once read; its log-in shows its result and saves the session anew),
    // otherwise the enciphered one. A session that does not decipher is deleted: a guest stays.
    void LogInBySession();
    void OnConnect(engine::Component* connectionWrapper);
    void LogIn(const std::string& nick, const std::string& password);
    void SignUp(const std::string& nick, const std::string& password, const std::string& country,
                const std::string& email);
    void Restore(const std::string& nick, const std::string& password);
    void ConfirmRestore(const std::string& code);
    // Deletes the session and the picture caches and raises NetCore::OnLogOut; nothing goes to the
    // server.
    void LogOut();
    void OnProfileBtnClick();
    void ShowMessage(const std::string& msg);

    // "/session.txt" (old) or "/data/account/.session" exists.
    static bool HasSession(bool old);
    void CreateSession();
    void DeleteSession();
    // After a confirmed password change: the session is written anew with the new password.
    void RefreshSession(const std::string& password);

    // Download the own avatar or profile background (always afresh) into its cache file and hand it
    // to the profile page. Nothing for a guest.
    void SaveAvatarToCache(bool force);
    void SaveBackgroundToCache(bool force);
    // Puts the local coins on an account for which the server holds none (-1).
    void SyncCoins();
    void UpdateInGameTime();
    void OnSceneLoad();

    // The account events.
    void OnLogIn(const std::shared_ptr<OperationMessage>& op);
    void OnSignUp(const std::shared_ptr<OperationMessage>& op);
    void OnView(const std::shared_ptr<KorvaneServer::Multiplayer::Accounts::AccountData>& account);
    void OnChangeEmail(const std::shared_ptr<OperationMessage>& op);
    void OnChangePassword(const std::shared_ptr<OperationMessage>& op);
    void OnConfirmRestore(bool success);
    void OnRestore(const std::shared_ptr<OperationMessage>& op);

    void Update() override;

    // How an own picture is fetched: downloaded afresh for `nick`, stored in its cache file, then
    // handed to `done`; `failed` gets the reason when it cannot be. The HTTP helper fills it in.
    enum class OwnPicture { Avatar, Background };
    using PictureFetch =
        std::function<void(const std::string& nick, OwnPicture picture, std::function<void(std::vector<uint8_t>)> done,
                           std::function<void(std::string)> failed)>;
    static void SetPictureFetch(PictureFetch fetch);
    static void ResetForTests();

private:
    void LogInByOldSession();
    void SavePictureToCache(OwnPicture picture);
};

}  // namespace Multiplayer::Accounts
