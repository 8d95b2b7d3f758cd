#pragma once
// The pop-up list of actions on a row of the older account pages' leaderboards: a tap on a row
// opens it where the finger is; its "OpenProfile" action shows that player's page.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Selectable.h"

class AccountManager;

class AccountItemButton : public engine::Component {
public:
    engine::Ref<AccountManager> manager;
    std::string nick;
    // A tap opens the player's page at once instead of the action list.
    bool openProfile = false;

    void Setup(AccountManager* owner, const std::string& rowNick);
    void OnClick();
    void Awake() override;
};

class AccountActionList : public engine::Component {
public:
    // The row the list was opened for.
    engine::Ref<AccountItemButton> btn;

    // Moves the list to the pointer's position and keeps the row.
    void Open(AccountItemButton* row);
    // `button` names the action: "OpenProfile" shows the row's player; every action closes.
    void OnActionButtonClick(const std::string& button);
    // Forgets the row and hides the list's parent.
    void Close();
};
