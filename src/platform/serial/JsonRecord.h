#pragma once
// Records as JSON objects, declared once. A record takes part with
//
//     template <typename Self, typename Visit>
//     static void JsonFields(Self& self, Visit&& field) {
//         field("Author", self.Author);
//         ...
//     }
//
// (a derived record calls its base's JsonFields first). Members are written in that order under
// those names (or camelCased for the hub) and read with names matched regardless of case; a
// missing member or a JSON null keeps the value the record was constructed with. Enumerations are
// written as numbers and read from a number or a member name (see EnumNames.h); flag sets read
// from any combination of their members. Date-times are ISO 8601 texts. Wrong types throw
// JsonError naming the member.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/serial/DateTime.h"
#include "platform/serial/EnumNames.h"
#include "platform/serial/Json.h"
#include "platform/text/AsciiCase.h"

namespace platform::json {

namespace detail {
struct AnyField {
    template <typename T>
    void operator()(std::string_view, T&) {}
};

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

std::string CamelCase(std::string_view name);
[[noreturn]] void ThrowBadEnum(std::string_view context, const Json& value);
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

enum class Naming { AsDeclared, CamelCase };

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

namespace detail {

template <typename T>
class Writer {
public:
    Writer(Json& object, Naming naming) : object_(object), naming_(naming) {}
    template <typename V>
    void operator()(std::string_view name, const V& value) {
        object_[naming_ == Naming::CamelCase ? CamelCase(name) : std::string(name)] = ToJson(value, naming_);
    }

private:
    Json& object_;
    Naming naming_;
};

template <typename E>
E EnumFromJson(const Json& value, std::string_view context) {
    using U = std::underlying_type_t<E>;
    int64_t number = 0;
    if (value.is_number()) {
        number = AsInt64(value, context);
    } else if (value.is_string()) {
        std::string text = value.get<std::string>();
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (ec != std::errc() || ptr != text.data() + text.size()) {
            // One member name, or for a flag set several joined by ", ".
            number = 0;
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
            return static_cast<E>(static_cast<U>(number));
        }
    } else {
        ThrowBadEnum(context, value);
    }
    if constexpr (FlagEnum<E>) {
        int64_t all = 0;
        for (const auto& member : EnumMembers(E{})) all |= static_cast<int64_t>(member.value);
        if ((number & ~all) != 0) ThrowBadEnum(context, value);
        return static_cast<E>(static_cast<U>(number));
    } else {
        for (const auto& member : EnumMembers(E{}))
            if (static_cast<int64_t>(member.value) == number) return member.value;
        ThrowBadEnum(context, value);
    }
}

}  // namespace detail

template <typename T>
void FromJson(const Json& value, std::string_view context, T& out);

class Reader {
public:
    explicit Reader(const Json& object) : object_(object) {}
    template <typename V>
    void operator()(std::string_view name, V& value) {
        const Json* member = FindMember(object_, name);
        if (member && !member->is_null()) FromJson(*member, name, value);
    }

private:
    const Json& object_;
};

template <typename T>
Json ToJson(const T& value, Naming naming) {
    if constexpr (Adapted<T>) {
        return JsonAdapter<T>::Write(value);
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
    } else {
        static_assert(JsonRecord<T>, "not a JSON record");
        Json object = Json::object();
        detail::Writer<T> writer(object, naming);
        T::JsonFields(value, writer);
        return object;
    }
}

template <typename T>
void FromJson(const Json& value, std::string_view context, T& out) {
    if constexpr (Adapted<T>) {
        JsonAdapter<T>::Read(value, context, out);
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
        out = detail::EnumFromJson<T>(value, context);
    } else if constexpr (detail::IsVector<T>::value) {
        if (!value.is_array()) throw JsonError("'" + std::string(context) + "' should be an array");
        T items;
        items.reserve(value.size());
        for (const Json& item : value) {
            typename T::value_type v{};
            FromJson(item, context, v);
            items.push_back(std::move(v));
        }
        out = std::move(items);
    } else {
        static_assert(JsonRecord<T>, "not a JSON record");
        if (!value.is_object()) throw JsonError("'" + std::string(context) + "' should be an object");
        Reader reader(value);
        T::JsonFields(out, reader);
    }
}

// A record read from an object (or a list of records from an array).
template <typename T>
T FromJson(const Json& value, std::string_view context = "value") {
    T out{};
    FromJson(value, context, out);
    return out;
}

}  // namespace platform::json
