/*
 * Reads a LegacyAccount from JSON and derives its role and RP sums from the stored fields. Time
 * spans are converted between text and ticks; the parser works from the front, with Number and
 * Take each removing what they accept. A malformed span raises JsonError, while an unknown role
 * counts as Player.
 */
#include "social/LegacyAccount.h"

#include <charconv>
#include <cstdio>
#include <map>

#include "platform/text/AsciiCase.h"

using KorvaneServer::Multiplayer::Accounts::AccountRole;

namespace {

// Reads the digits at the front of `text` into `out`; false when there are none.
bool Number(std::string_view& text, int64_t& out, std::size_t maxDigits = 18) {
    // Digits beyond maxDigits stay in `text` for the caller to reject: in "01:234" the minutes
    // read 23 and the left-over 4 fails the parse. Eighteen digits fit an int64_t, so the default
    // can't overflow.
    std::size_t n = 0;
    while (n < text.size() && n < maxDigits && text[n] >= '0' && text[n] <= '9') ++n;
    if (n == 0) return false;
    std::from_chars(text.data(), text.data() + n, out);
    text.remove_prefix(n);
    return true;
}

bool Take(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

std::string LegacyTimeSpan::ToString() const {
    int64_t total = ticks < 0 ? -ticks : ticks;
    // Ten million ticks make a second: 900,615,000,000 ticks are 90,061.5 seconds, written
    // "1.01:01:01.5000000".
    int64_t seconds = total / 10'000'000, fraction = total % 10'000'000;
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", int(seconds / 3600 % 24), int(seconds / 60 % 60),
                  int(seconds % 60));
    std::string text = ticks < 0 ? "-" : "";
    if (seconds >= 86400) text += std::to_string(seconds / 86400) + ".";
    text += clock;
    if (fraction) {
        char digits[16];
        std::snprintf(digits, sizeof digits, ".%07lld", static_cast<long long>(fraction));
        text += digits;
    }
    return text;
}

std::optional<LegacyTimeSpan> LegacyTimeSpan::Parse(std::string_view text) {
    bool negative = Take(text, '-');
    int64_t first = 0, hours = 0, minutes = 0, seconds = 0, days = 0;
    if (!Number(text, first, 8)) return std::nullopt;
    // A dot after the first number makes it days; otherwise it was the hours.
    if (Take(text, '.')) {
        days = first;
        if (!Number(text, hours, 2)) return std::nullopt;
    } else {
        hours = first;
    }
    if (!Take(text, ':') || !Number(text, minutes, 2)) return std::nullopt;
    if (Take(text, ':') && !Number(text, seconds, 2)) return std::nullopt;
    int64_t fraction = 0;
    if (Take(text, '.')) {
        std::string_view digits = text;
        int64_t value = 0;
        if (!Number(text, value, 7)) return std::nullopt;
        // Scales the fraction to seven digits: ".5" is one digit, so six steps make it 5,000,000
        // ticks.
        for (std::size_t n = digits.size() - text.size(); n < 7; ++n) value *= 10;
        fraction = value;
    }
    // Hours stop at 23 even without days: "24:00" is refused, "1.00:00" is read.
    if (!text.empty() || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    LegacyTimeSpan span;
    span.ticks = (((days * 24 + hours) * 60 + minutes) * 60 + seconds) * 10'000'000 + fraction;
    if (negative) span.ticks = -span.ticks;
    return span;
}

void platform::json::JsonAdapter<LegacyTimeSpan>::Read(const Json& json, std::string_view context,
                                                       LegacyTimeSpan& out) {
    std::optional<LegacyTimeSpan> span;
    if (json.is_string()) span = LegacyTimeSpan::Parse(json.get<std::string>());
    if (!span) throw JsonError("member '" + std::string(context) + "' is not a time span");
    out = *span;
}

AccountRole LegacyAccount::Role() const {
    for (AccountRole r : {AccountRole::Player, AccountRole::Moderator, AccountRole::Developer}) {
        const char* name = r == AccountRole::Player      ? "Player"
                           : r == AccountRole::Moderator ? "Moderator"
                                                         : "Developer";
        if (platform::text::EqualsIgnoringCase(role, name)) return r;
    }
    return AccountRole::Player;
}

// Counts each track once, by its replay with the highest score, not the highest RP. Scores 900 and
// 1000 with RP 10 and 8 add 8 here but 18 in TotalRP. On equal scores the earlier replay stays.
double LegacyAccount::RP() const {
    std::map<std::string, const Ranking::Replay*> best;
    for (const auto& replay : replays) {
        auto& kept = best[replay.author + "-" + replay.name];
        if (!kept || replay.score > kept->score) kept = &replay;
    }
    double sum = 0;
    for (const auto& [track, replay] : best) sum += replay->RP;
    return sum;
}

double LegacyAccount::TotalRP() const {
    double sum = 0;
    for (const auto& replay : replays) sum += replay.RP;
    return sum;
}

LegacyAccount LegacyAccount::FromJson(const platform::json::Json& json) {
    if (!json.is_object()) throw platform::json::JsonError("the account is not a JSON object");
    LegacyAccount account;
    platform::json::FromJson(json, "legacy account", account);
    return account;
}
