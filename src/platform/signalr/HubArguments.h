#pragma once
// Typed reading of hub arguments and results. Numbers, strings, booleans, enumerations (as their
// number), byte arrays (Base64 text), lists, optional and shared records are known here; a record
// type joins by having `static T FromJson(const Json&)`, or by declaring its members for
// platform/serial/JsonRecord.h, whose hub form then reads it (enumerations likewise).
#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/serial/JsonRecord.h"
#include "platform/signalr/HubProtocol.h"

namespace platform::signalr {

template <typename T, typename = void>
struct ArgumentCodec;

template <typename T>
T DecodeArgument(const Json& value, std::string_view context) {
    return ArgumentCodec<T>::Decode(value, context);
}

template <>
struct ArgumentCodec<Json> {
    static Json Decode(const Json& value, std::string_view) { return value; }
};

template <>
struct ArgumentCodec<std::string> {
    // A null string arrives as an empty one: nothing in this game tells the two apart.
    static std::string Decode(const Json& value, std::string_view context) {
        return value.is_null() ? std::string() : platform::json::AsString(value, context);
    }
};

template <>
struct ArgumentCodec<bool> {
    static bool Decode(const Json& value, std::string_view context) { return platform::json::AsBool(value, context); }
};

template <typename T>
struct ArgumentCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T Decode(const Json& value, std::string_view context) {
        int64_t v = platform::json::AsInt64(value, context);
        if (v < int64_t(std::numeric_limits<T>::min()) ||
            (v > 0 && uint64_t(v) > uint64_t(std::numeric_limits<T>::max())))
            throw platform::json::JsonError("'" + std::string(context) + "' is out of range");
        return static_cast<T>(v);
    }
};

template <typename T>
struct ArgumentCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T Decode(const Json& value, std::string_view context) {
        return static_cast<T>(platform::json::AsDouble(value, context));
    }
};

template <typename T>
struct ArgumentCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static T Decode(const Json& value, std::string_view context) {
        return platform::json::FromHubJson<T>(value, context);
    }
};

template <>
struct ArgumentCodec<std::vector<uint8_t>> {
    static std::vector<uint8_t> Decode(const Json& value, std::string_view context) {
        if (value.is_null()) return {};
        return DecodeBase64(platform::json::AsString(value, context));
    }
};

template <typename T>
struct ArgumentCodec<std::vector<T>, std::enable_if_t<!std::is_same_v<T, uint8_t>>> {
    static std::vector<T> Decode(const Json& value, std::string_view context) {
        std::vector<T> out;
        if (value.is_null()) return out;
        if (!value.is_array()) throw platform::json::JsonError("'" + std::string(context) + "' should be a list");
        out.reserve(value.size());
        for (const Json& item : value) out.push_back(ArgumentCodec<T>::Decode(item, context));
        return out;
    }
};

template <typename T>
struct ArgumentCodec<std::optional<T>> {
    static std::optional<T> Decode(const Json& value, std::string_view context) {
        if (value.is_null()) return std::nullopt;
        return ArgumentCodec<T>::Decode(value, context);
    }
};

// Records the receiver keeps and may change in place travel as shared references; null stays null.
template <typename T>
struct ArgumentCodec<std::shared_ptr<T>> {
    static std::shared_ptr<T> Decode(const Json& value, std::string_view context) {
        if (value.is_null()) return nullptr;
        return std::make_shared<T>(ArgumentCodec<T>::Decode(value, context));
    }
};

template <typename T>
concept HasFromJson = requires(const Json& json) {
    { T::FromJson(json) } -> std::same_as<T>;
};

template <typename T>
struct ArgumentCodec<T, std::enable_if_t<HasFromJson<T>>> {
    static T Decode(const Json& value, std::string_view) { return T::FromJson(value); }
};

template <typename T>
struct ArgumentCodec<T, std::enable_if_t<platform::json::JsonRecord<T> && !HasFromJson<T>>> {
    static T Decode(const Json& value, std::string_view context) {
        return platform::json::FromHubJson<T>(value, context);
    }
};

}  // namespace platform::signalr
