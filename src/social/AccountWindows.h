#pragma once
// What the account session hands to the windows that show accounts: the sign-in window, the
// profile page and the profile editor implement these, and the menu scene links them to the
// account session.
#include <cstdint>
#include <memory>
#include <vector>

#include "net/records/AccountRecords.h"

namespace Multiplayer::Accounts {

class IAccountSignWindow {
public:
    virtual ~IAccountSignWindow() = default;
    virtual void ShowLogIn() = 0;
    virtual void OnLogInResult(const OperationMessage& op) = 0;
    virtual void OnSignUpResult(const OperationMessage& op) = 0;
    virtual void OnRestore(const OperationMessage& op) = 0;
    virtual void OnConfirmRestore(bool success) = 0;
};

class IProfileWindow {
public:
    virtual ~IProfileWindow() = default;
    // Whether the page has shown an account already (it then fetched the pictures itself).
    virtual bool HoldsAccount() const = 0;
    virtual void ShowOwnAccount() = 0;
    virtual void ShowAccount(std::shared_ptr<KorvaneServer::Multiplayer::Accounts::AccountData> account) = 0;
    virtual void OnGetAvatar(const std::vector<uint8_t>& bytes) = 0;
    virtual void OnGetBackground(const std::vector<uint8_t>& bytes) = 0;
};

class IProfileEditWindow {
public:
    virtual ~IProfileEditWindow() = default;
    virtual void OnChangeEmail(const OperationMessage& op) = 0;
    virtual void OnChangePassword(const OperationMessage& op) = 0;
};

}  // namespace Multiplayer::Accounts
