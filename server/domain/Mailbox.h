#pragma once
// The mail the server sends players: the codes of a password restore and of an e-mail change.
// The local server reaches no mail host, so it keeps what it sends where the test control (and a
// player at the same machine, through it) can read it; a deployment puts a real sender here.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace gameserver {

struct Mail {
    std::string to;       // the address
    std::string nick;     // the account it is about
    std::string purpose;  // "restore" or "email"
    std::string code;
};

class Mailbox {
public:
    void Send(Mail mail);
    std::vector<Mail> sent() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<Mail> sent_;
};

}  // namespace gameserver
