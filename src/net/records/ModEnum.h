#pragma once
// A play's modifiers as a flag set. It travels in the play record and the lobby records that the
// game server shares with the client, and the shop's modifier records name their flag with it.
#include <array>
#include <cstdint>

#include "platform/serial/EnumNames.h"

namespace InGame::Game::Scoring::Mods {

// A play's modifiers: any combination of these flags, stored and sent as its number.
enum class ModEnum : int32_t {
    None = 0,
    NoFail = 1,
    Easy = 2,
    Hard = 4,
    DoubleTime = 8,
    OneTry = 16,
    NightCore = 32,
    NoBombs = 64,
    NoArrows = 128,
};

constexpr ModEnum operator|(ModEnum a, ModEnum b) { return ModEnum(int32_t(a) | int32_t(b)); }
constexpr ModEnum operator&(ModEnum a, ModEnum b) { return ModEnum(int32_t(a) & int32_t(b)); }
constexpr ModEnum& operator|=(ModEnum& a, ModEnum b) { return a = a | b; }
constexpr bool HasFlag(ModEnum set, ModEnum flag) { return (set & flag) == flag; }

constexpr auto EnumMembers(ModEnum) {
    using M = platform::serial::EnumMember<ModEnum>;
    return std::array{
        M{ModEnum::None, "None"},           M{ModEnum::NoFail, "NoFail"},         M{ModEnum::Easy, "Easy"},
        M{ModEnum::Hard, "Hard"},           M{ModEnum::DoubleTime, "DoubleTime"}, M{ModEnum::OneTry, "OneTry"},
        M{ModEnum::NightCore, "NightCore"}, M{ModEnum::NoBombs, "NoBombs"},       M{ModEnum::NoArrows, "NoArrows"}};
}
constexpr bool EnumIsFlags(ModEnum) { return true; }

}  // namespace InGame::Game::Scoring::Mods
