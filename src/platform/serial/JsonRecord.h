#pragma once
// Records as JSON objects, declared once. A record takes part with
//
//     template <typename Self, typename Visit>
//     static void JsonFields(Self& self, Visit&& field) {
//         field("Author", self.Author);
//         field("RP", self.RP, platform::json::HubName{"rp"});
//         field("Accuracy", platform::json::Computed{[&] { return self.Accuracy(); }});
//         ...
//     }
//
// (a derived record calls its base's JsonFields first). Members are written in that order and read
// with names matched regardless of case; a missing member or a JSON null keeps the value the record
// was constructed with. A computed member is written and never read.
//
// A record has two forms:
//   Naming::AsDeclared  files and assets: the declared names; enumerations read from a number or a
//                       member name (see EnumNames.h), flag sets from any combination of their
//                       members and nothing else.
//   Naming::CamelCase   the hub: names camelCased ("MapType" is "mapType") unless the member gives
//                       its own (HubName); enumerations only as numbers; flag sets keep the bits of
//                       flags a newer peer knows and we do not.
// In both, enumerations are written as numbers, single-precision numbers with the digits of the
// float ("0.1", not the double nearest to it), optional and shared members as null when empty,
// date-times as ISO 8601 texts. Wrong types throw JsonError naming the member as the form names it.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/serial/DateTime.h"
#include "platform/serial/EnumNames.h"
#include "platform/serial/Json.h"
#include "platform/text/AsciiCase.h"

namespace platform::json {

enum class Naming { AsDeclared, CamelCase };

// The member's name on the hub where camelCasing the declared name does not give it.
struct HubName {
    std::string_view name;
};

// A member the record computes from its others: `value()` gives what is written.
template <typename F>
struct Computed {
    F value;
};
template <typename F>
Computed(F) -> Computed<F>;

namespace detail {
struct AnyField {
    template <typename... A>
    void operator()(A&&...) {}
};

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsShared : std::false_type {};
template <typename T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};

std::string CamelCase(std::string_view name);
[[noreturn]] void ThrowBadEnum(std::string_view context, const Json& value);
[[noreturn]] void ThrowNullItem(std::string_view context);
}  // namespace detail

template <typename T>
concept JsonRecord = requires(T& record, detail::AnyField& field) {
    T::JsonFields(record, field);
};

// A flag set takes part by declaring `constexpr bool EnumIsFlags(E) { return true; }`.
template <typename E>
concept FlagEnum = serial::NamedEnum<E> && requires(E e) {
    { EnumIsFlags(e) } -> std::convertible_to<bool>;
};

// An enumeration whose other values are kept as they come (a newer server's message kinds, which
// the reader shows as unknown) declares `constexpr bool EnumIsOpen(E) { return true; }`.
template <typename E>
concept OpenEnum = std::is_enum_v<E> && requires(E e) {
    { EnumIsOpen(e) } -> std::convertible_to<bool>;
};

// Other value types (an engine colour, say) take part by specialising this with
//     static Json Write(const T&);
//     static void Read(const Json&, std::string_view context, T&);
template <typename T>
struct JsonAdapter;

template <typename T>
concept Adapted = requires(const T& value, T& out, const Json& json) {
    JsonAdapter<T>::Write(value);
    JsonAdapter<T>::Read(json, std::string_view{}, out);
};

template <typename T>
Json ToJson(const T& value, Naming naming = Naming::AsDeclared);

template <typename T>
void FromJson(const Json& value, std::string_view context, T& out, Naming naming = Naming::AsDeclared);

namespace detail {

inline std::string MemberName(std::string_view declared, HubName hub, Naming naming) {
    if (naming == Naming::AsDeclared) return std::string(declared);
    return hub.name.empty() ? CamelCase(declared) : std::string(hub.name);
}

template <typename T>
class Writer {
public:
    Writer(Json& object, Naming naming) : object_(object), naming_(naming) {}
    template <typename V>
    void operator()(std::string_view name, const V& value, HubName hub = {}) {
        object_[MemberName(name, hub, naming_)] = ToJson(value, naming_);
    }
    template <typename F>
    void operator()(std::string_view name, const Computed<F>& computed, HubName hub = {}) {
        object_[MemberName(name, hub, naming_)] = ToJson(computed.value(), naming_);
    }

private:
    Json& object_;
    Naming naming_;
};

class Reader {
public:
    Reader(const Json& object, Naming naming) : object_(object), naming_(naming) {}
    template <typename V>
    void operator()(std::string_view name, V& value, HubName hub = {}) {
        std::string member = MemberName(name, hub, naming_);
        const Json* found = FindMember(object_, member);
        if (found && !found->is_null()) FromJson(*found, member, value, naming_);
    }
    template <typename F>
    void operator()(std::string_view, const Computed<F>&, HubName = {}) {}

private:
    const Json& object_;
    Naming naming_;
};

template <typename E>
E EnumFromNames(const std::string& text, const Json& value, std::string_view context) {
    // One member name, or for a flag set several joined by ", ".
    int64_t number = 0;
    std::string_view rest = text;
    while (true) {
        std::size_t comma = rest.find(',');
        std::string_view part = rest.substr(0, comma);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        bool found = false;
        for (const auto& member : EnumMembers(E{}))
            if (platform::text::EqualsIgnoringCase(member.name, part)) {
                number |= static_cast<int64_t>(member.value);
                found = true;
                break;
            }
        if (!found) ThrowBadEnum(context, value);
        if (comma == std::string_view::npos) break;
        if constexpr (!FlagEnum<E>) ThrowBadEnum(context, value);
        rest.remove_prefix(comma + 1);
    }
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(number));
}

template <typename E>
E EnumFromJson(const Json& value, std::string_view context, Naming naming) {
    using U = std::underlying_type_t<E>;
    int64_t number = 0;
    if (value.is_number()) {
        number = AsInt64(value, context);
    } else if (value.is_string() && naming == Naming::AsDeclared) {
        std::string text = value.get<std::string>();
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (ec != std::errc() || ptr != text.data() + text.size()) {
            if constexpr (serial::NamedEnum<E>)
                return EnumFromNames<E>(text, value, context);
            else
                ThrowBadEnum(context, value);
        }
    } else if (naming == Naming::CamelCase) {
        number = AsInt64(value, context);  // throws: the hub sends enumerations as numbers only
    } else {
        ThrowBadEnum(context, value);
    }
    if (number < int64_t(std::numeric_limits<U>::min()) || number > int64_t(std::numeric_limits<U>::max()))
        ThrowBadEnum(context, value);
    E result = static_cast<E>(static_cast<U>(number));
    if constexpr (OpenEnum<E> || !serial::NamedEnum<E>) {
        return result;
    } else if constexpr (FlagEnum<E>) {
        if (naming == Naming::CamelCase) return result;
        int64_t all = 0;
        for (const auto& member : EnumMembers(E{})) all |= static_cast<int64_t>(member.value);
        if ((number & ~all) != 0) ThrowBadEnum(context, value);
        return result;
    } else {
        for (const auto& member : EnumMembers(E{}))
            if (static_cast<int64_t>(member.value) == number) return member.value;
        ThrowBadEnum(context, value);
    }
}

}  // namespace detail

template <typename T>
Json ToJson(const T& value, Naming naming) {
    if constexpr (Adapted<T>) {
        return JsonAdapter<T>::Write(value);
    } else if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else if constexpr (std::is_same_v<T, float>) {
        return FloatJson(value);
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_arithmetic_v<T>) {
        return Json(value);
    } else if constexpr (std::is_same_v<T, serial::DateTime>) {
        return Json(serial::FormatIso8601(value));
    } else if constexpr (std::is_enum_v<T>) {
        return Json(static_cast<int64_t>(value));
    } else if constexpr (detail::IsVector<T>::value) {
        Json array = Json::array();
        for (const auto& item : value) array.push_back(ToJson(item, naming));
        return array;
    } else if constexpr (detail::IsOptional<T>::value || detail::IsShared<T>::value) {
        return value ? ToJson(*value, naming) : Json();
    } else {
        static_assert(JsonRecord<T>, "not a JSON record");
        Json object = Json::object();
        detail::Writer<T> writer(object, naming);
        T::JsonFields(value, writer);
        return object;
    }
}

template <typename T>
void FromJson(const Json& value, std::string_view context, T& out, Naming naming) {
    if constexpr (Adapted<T>) {
        JsonAdapter<T>::Read(value, context, out);
    } else if constexpr (std::is_same_v<T, Json>) {
        out = value;
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = AsString(value, context);
    } else if constexpr (std::is_same_v<T, bool>) {
        out = AsBool(value, context);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        out = AsInt32(value, context);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        out = AsInt64(value, context);
    } else if constexpr (std::is_floating_point_v<T>) {
        double v = AsDouble(value, context);
        if (!std::isfinite(static_cast<T>(v))) throw JsonError("'" + std::string(context) + "' is out of range");
        out = static_cast<T>(v);
    } else if constexpr (std::is_same_v<T, serial::DateTime>) {
        auto time = serial::ParseIso8601(AsString(value, context));
        if (!time) throw JsonError("'" + std::string(context) + "' is not an ISO 8601 date-time");
        out = *time;
    } else if constexpr (std::is_enum_v<T>) {
        out = detail::EnumFromJson<T>(value, context, naming);
    } else if constexpr (detail::IsVector<T>::value) {
        using Item = typename T::value_type;
        if (!value.is_array()) throw JsonError("'" + std::string(context) + "' should be an array");
        T items;
        items.reserve(value.size());
        for (const Json& item : value) {
            // A list holds values: a null in it is a malformed list, not an empty entry to trip on.
            if constexpr (detail::IsShared<Item>::value)
                if (item.is_null()) detail::ThrowNullItem(context);
            Item v{};
            FromJson(item, context, v, naming);
            items.push_back(std::move(v));
        }
        out = std::move(items);
    } else if constexpr (detail::IsOptional<T>::value) {
        if (value.is_null()) {
            out.reset();
            return;
        }
        typename T::value_type v{};
        FromJson(value, context, v, naming);
        out = std::move(v);
    } else if constexpr (detail::IsShared<T>::value) {
        if (value.is_null()) {
            out.reset();
            return;
        }
        auto v = std::make_shared<typename T::element_type>();
        FromJson(value, context, *v, naming);
        out = std::move(v);
    } else {
        static_assert(JsonRecord<T>, "not a JSON record");
        if (!value.is_object()) throw JsonError("'" + std::string(context) + "' should be an object");
        // Records that hold records (friends of friends) must not let a hostile message run the
        // stack out.
        NestingGuard level;
        detail::Reader reader(value, naming);
        T::JsonFields(out, reader);
    }
}

// A record read from an object (or a list of records from an array).
template <typename T>
T FromJson(const Json& value, std::string_view context = "value", Naming naming = Naming::AsDeclared) {
    T out{};
    FromJson(value, context, out, naming);
    return out;
}

// The hub's form of a record, for records whose ToJson and FromJson are the hub's.
template <typename T>
Json ToHubJson(const T& value) {
    return ToJson(value, Naming::CamelCase);
}
template <typename T>
T FromHubJson(const Json& value, std::string_view context) {
    return FromJson<T>(value, context, Naming::CamelCase);
}

}  // namespace platform::json
