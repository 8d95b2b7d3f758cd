#pragma once
// Member names of the game's enumerations, for the file forms that write enumerations by name.
// An enumeration takes part by declaring, in its own namespace, a function
//     constexpr std::span<const platform::serial::EnumMember<E>> EnumMembers(E);
// (or returning a std::array), found by argument-dependent lookup.
#include <optional>
#include <string_view>

namespace platform::serial {

template <typename E>
struct EnumMember {
    E value;
    std::string_view name;
};

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    EnumMembers(e);
};

template <NamedEnum E>
std::optional<std::string_view> EnumName(E value) {
    for (const auto& member : EnumMembers(E{}))
        if (member.value == value) return member.name;
    return std::nullopt;
}

// Member names are matched exactly (letter case included).
template <NamedEnum E>
std::optional<E> EnumFromName(std::string_view name) {
    for (const auto& member : EnumMembers(E{}))
        if (member.name == name) return member.value;
    return std::nullopt;
}

}  // namespace platform::serial
