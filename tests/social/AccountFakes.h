/*
 * Records calls as short text lines, so that a test can compare one vector and so check both what
 * reached a window and in which order. Each callback appends to the list of its own object, and
 * nothing here clears that list or answers back, so lines pile up for as long as the component
 * lives. The profile double also has one input, the flag that HoldsAccount returns.
 */
#pragma once
// Stand-ins for the windows the account session hands its results to: they note what they were
// shown.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "net/records/AccountRecords.h"
#include "social/AccountWindows.h"

namespace social_test {

class FakeSignWindow : public engine::Component, public Multiplayer::Accounts::IAccountSignWindow {
public:
    void ShowLogIn() override { shown.push_back("log-in"); }
    void OnLogInResult(const OperationMessage& op) override { shown.push_back("log-in " + op.Message); }
    void OnSignUpResult(const OperationMessage& op) override { shown.push_back("sign-up " + op.Message); }
    void OnRestore(const OperationMessage& op) override { shown.push_back("restore " + op.Message); }
    void OnConfirmRestore(bool success) override { shown.push_back(success ? "restored" : "not restored"); }
    std::vector<std::string> shown;
};

class FakeProfile : public engine::Component, public Multiplayer::Accounts::IProfileWindow {
public:
    bool HoldsAccount() const override { return holds; }
    void ShowOwnAccount() override { shown.push_back("own"); }
    void ShowAccount(std::shared_ptr<KorvaneServer::Multiplayer::Accounts::AccountData> a) override {
        shown.push_back("account " + (a ? a->Nick : "null"));
    }
    void OnGetAvatar(const std::vector<uint8_t>& bytes) override { shown.push_back("avatar " + Text(bytes)); }
    void OnGetBackground(const std::vector<uint8_t>& bytes) override { shown.push_back("background " + Text(bytes)); }
    // Takes the bytes as characters one for one: the bytes p, n, g show as "avatar png", and an
    // empty picture leaves "avatar " with its trailing space.
    static std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
    bool holds = false;
    std::vector<std::string> shown;
};

}  // namespace social_test
