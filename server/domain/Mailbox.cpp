#include "server/domain/Mailbox.h"

#include "engine/core/Log.h"

namespace gameserver {

namespace {
constexpr std::size_t kKept = 1000;
}

void Mailbox::Send(Mail mail) {
    // The log names what was sent, never the code or the address.
    engine::Log::Info("server", "Mail (" + mail.purpose + ") sent for " + mail.nick);
    std::lock_guard lock(mutex_);
    if (sent_.size() >= kKept) sent_.erase(sent_.begin());
    sent_.push_back(std::move(mail));
}

std::vector<Mail> Mailbox::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

void Mailbox::Clear() {
    std::lock_guard lock(mutex_);
    sent_.clear();
}

}  // namespace gameserver
