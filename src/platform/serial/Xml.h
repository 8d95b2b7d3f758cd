#pragma once
// The XML object form that the .NET XML serializer reads and writes, for the records shared with
// the game server and the map editor. A record takes part by declaring its element name and its
// fields once, in file order:
//
//     struct Bookmark {
//         static constexpr std::string_view kXmlName = "Bookmark";
//         float time = 0;
//         ...
//         template <typename Self, typename Visit>
//         static void Fields(Self& self, Visit&& field) {
//             field("time", self.time);
//             ...
//         }
//     };
//
// The form: one element per field named as the field, in field order; no attributes; the root
// carries the xsi/xsd namespace declarations; strings as text, null strings (std::optional) left
// out, empty strings as empty elements; ints in decimal; bools "true"/"false"; floats in their
// shortest round-trip form with "." whatever the locale; enumerations by member name (see
// EnumNames.h); byte arrays as Base64 on one line; a list as an element holding one element per
// item, named after the item's record. Reading matches elements by name in any order, skips
// unknown ones, keeps a field's constructed value when its element is missing, accepts a BOM and
// UTF-16, and fails as a whole on any value that does not parse.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <pugixml.hpp>

#include "platform/serial/EnumNames.h"

namespace platform::xml {

// Not well-formed, the wrong root, or a value that does not parse. `what()` says where.
class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Bytes = std::vector<uint8_t>;

// Value forms, shared by the reader and writer below and usable on their own.
std::string FormatFloat(float value);
std::string FormatDouble(double value);
float ParseFloat(std::string_view text, std::string_view field);
double ParseDouble(std::string_view text, std::string_view field);
int32_t ParseInt32(std::string_view text, std::string_view field);
int64_t ParseInt64(std::string_view text, std::string_view field);
bool ParseBool(std::string_view text, std::string_view field);
std::string EncodeBase64(std::span<const uint8_t> bytes);
Bytes DecodeBase64(std::string_view text, std::string_view field);

template <typename T>
concept XmlRecord = requires {
    { T::kXmlName } -> std::convertible_to<std::string_view>;
};

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Item = T;
};

// Element name of a list item.
template <typename T>
constexpr std::string_view ItemName() {
    if constexpr (std::is_same_v<T, std::string>)
        return "string";
    else if constexpr (std::is_same_v<T, int32_t>)
        return "int";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else
        return T::kXmlName;
}

namespace detail {

// Indented output in the serializer's layout: two spaces per level, "\n" between lines.
class Output {
public:
    std::string text;
    int depth = 0;

    void Indent() { text.append(static_cast<std::size_t>(depth) * 2, ' '); }
    void Open(std::string_view name);
    void Close(std::string_view name);
    void EmptyElement(std::string_view name);
    void Leaf(std::string_view name, std::string_view rawText);
    void EscapedLeaf(std::string_view name, std::string_view text);
};

[[noreturn]] void ThrowUnwritableEnum(std::string_view field);
[[noreturn]] void ThrowBadEnum(std::string_view text, std::string_view field);

// The text of a value element (character data and CDATA joined); throws when it holds elements.
std::string ElementText(pugi::xml_node element, std::string_view field);

// The first child element named `name`, searched from `hint` on and then from the start, so
// that files in field order are read in one pass. Elements that set a namespace of their own
// are not ours and never match.
pugi::xml_node FindChild(pugi::xml_node parent, pugi::xml_node& hint, std::string_view name);
bool IsOurs(pugi::xml_node element, std::string_view name);

void ParseDocument(pugi::xml_document& doc, char* text, std::size_t size, std::string_view rootName);

}  // namespace detail

class Writer {
public:
    explicit Writer(detail::Output& out) : out_(out) {}

    template <typename T>
    void operator()(std::string_view name, const T& value) {
        Value(name, value);
    }

private:
    void Value(std::string_view name, const std::string& v) { v.empty() ? out_.EmptyElement(name) : out_.EscapedLeaf(name, v); }
    void Value(std::string_view name, const std::optional<std::string>& v) {
        if (v) Value(name, *v);
    }
    void Value(std::string_view name, const std::optional<Bytes>& v) {
        if (!v) return;
        v->empty() ? out_.EmptyElement(name) : out_.Leaf(name, EncodeBase64(*v));
    }
    void Value(std::string_view name, bool v) { out_.Leaf(name, v ? "true" : "false"); }
    void Value(std::string_view name, int32_t v) { out_.Leaf(name, std::to_string(v)); }
    void Value(std::string_view name, int64_t v) { out_.Leaf(name, std::to_string(v)); }
    void Value(std::string_view name, float v) { out_.Leaf(name, FormatFloat(v)); }
    void Value(std::string_view name, double v) { out_.Leaf(name, FormatDouble(v)); }

    template <serial::NamedEnum E>
    void Value(std::string_view name, E v) {
        auto text = serial::EnumName(v);
        if (!text) detail::ThrowUnwritableEnum(name);
        out_.Leaf(name, *text);
    }

    template <typename T>
        requires IsVector<T>::value
    void Value(std::string_view name, const T& list) {
        if (list.empty()) return out_.EmptyElement(name);
        out_.Open(name);
        for (const auto& item : list) Value(ItemName<typename IsVector<T>::Item>(), item);
        out_.Close(name);
    }

    template <XmlRecord R>
    void Value(std::string_view name, const R& record) {
        out_.Open(name);
        R::Fields(record, *this);
        out_.Close(name);
    }

    detail::Output& out_;
};

class Reader {
public:
    explicit Reader(pugi::xml_node element) : element_(element), hint_(element.first_child()) {}

    template <typename T>
    void operator()(std::string_view name, T& value) {
        if constexpr (IsVector<T>::value) {
            // Every element of that name adds its items, as the serializer appends to the list.
            for (pugi::xml_node child = element_.first_child(); child; child = child.next_sibling())
                if (detail::IsOurs(child, name)) AppendItems(child, value);
        } else {
            pugi::xml_node child = detail::FindChild(element_, hint_, name);
            if (child) Value(child, name, value);
        }
    }

private:
    static void Value(pugi::xml_node e, std::string_view name, std::string& v) { v = detail::ElementText(e, name); }
    static void Value(pugi::xml_node e, std::string_view name, std::optional<std::string>& v) {
        v = detail::ElementText(e, name);
    }
    static void Value(pugi::xml_node e, std::string_view name, std::optional<Bytes>& v) {
        v = DecodeBase64(detail::ElementText(e, name), name);
    }
    static void Value(pugi::xml_node e, std::string_view name, bool& v) { v = ParseBool(detail::ElementText(e, name), name); }
    static void Value(pugi::xml_node e, std::string_view name, int32_t& v) { v = ParseInt32(detail::ElementText(e, name), name); }
    static void Value(pugi::xml_node e, std::string_view name, int64_t& v) { v = ParseInt64(detail::ElementText(e, name), name); }
    static void Value(pugi::xml_node e, std::string_view name, float& v) { v = ParseFloat(detail::ElementText(e, name), name); }
    static void Value(pugi::xml_node e, std::string_view name, double& v) { v = ParseDouble(detail::ElementText(e, name), name); }

    template <serial::NamedEnum E>
    static void Value(pugi::xml_node e, std::string_view name, E& v) {
        std::string text = detail::ElementText(e, name);
        auto parsed = serial::EnumFromName<E>(text);
        if (!parsed) detail::ThrowBadEnum(text, name);
        v = *parsed;
    }

    template <XmlRecord R>
    static void Value(pugi::xml_node e, std::string_view, R& record) {
        Reader nested(e);
        R::Fields(record, nested);
    }

    template <typename T>
    static void AppendItems(pugi::xml_node list, std::vector<T>& out) {
        constexpr std::string_view item = ItemName<T>();
        for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling()) {
            if (!detail::IsOurs(child, item)) continue;
            T value{};
            Value(child, item, value);
            out.push_back(std::move(value));
        }
    }

    pugi::xml_node element_;
    pugi::xml_node hint_;
};

// The whole document of `record`: declaration, root with the namespace declarations, fields.
template <XmlRecord R>
std::string WriteDocument(const R& record) {
    detail::Output out;
    out.text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<";
    out.text += R::kXmlName;
    out.text += " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    out.depth = 1;
    Writer writer(out);
    R::Fields(record, writer);
    out.text += "</";
    out.text += R::kXmlName;
    out.text += ">";
    return std::move(out.text);
}

// Reads a document whose root must be the record's element. `text` is parsed in place and left
// changed (large archives are read without a copy).
template <XmlRecord R>
R ReadDocumentInPlace(std::string& text) {
    pugi::xml_document doc;
    detail::ParseDocument(doc, text.data(), text.size(), R::kXmlName);
    R record{};
    Reader reader(doc.document_element());
    R::Fields(record, reader);
    return record;
}

template <XmlRecord R>
R ReadDocument(std::string_view text) {
    std::string copy(text);
    return ReadDocumentInPlace<R>(copy);
}

}  // namespace platform::xml
