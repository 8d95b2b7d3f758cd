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

#include "platform/serial/EnumNames.h"
#include "platform/serial/XmlDocument.h"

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

// The text of a value element; throws when it holds elements. White space alone reads as an
// empty text, as the .NET reader gives it.
std::string_view ElementText(const XmlDocument::Element& element, std::string_view field);

// The first child element named `name`, searched from `hint` on and then from the start, so
// that files in field order are read in one pass. Elements that set a namespace of their own
// are not ours and never match.
uint32_t FindChild(const XmlDocument& doc, uint32_t parent, uint32_t& hint, std::string_view name);
inline bool IsOurs(const XmlDocument::Element& element, std::string_view name) {
    return SameName(element.name(), name) && !element.foreignNamespace();
}

void CheckRoot(const XmlDocument& doc, std::string_view rootName);

}  // namespace detail

class Writer {
public:
    explicit Writer(detail::Output& out) : out_(out) {}

    template <typename T>
    void operator()(std::string_view name, const T& value) {
        Value(name, value);
    }

private:
    void Value(std::string_view name, const std::string& v) {
        v.empty() ? out_.EmptyElement(name) : out_.EscapedLeaf(name, v);
    }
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
    requires IsVector<T>::value void Value(std::string_view name, const T& list) {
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
    Reader(const XmlDocument& doc, uint32_t element)
        : doc_(doc), element_(element), hint_(doc.at(element).firstChild) {}

    template <typename T>
    void operator()(std::string_view name, T& value) {
        if constexpr (IsVector<T>::value) {
            // Every element of that name adds its items, as the serializer appends to the list.
            for (uint32_t child = doc_.at(element_).firstChild; child != XmlDocument::kNone;
                 child = doc_.at(child).nextSibling)
                if (detail::IsOurs(doc_.at(child), name)) AppendItems(child, value);
        } else {
            uint32_t child = detail::FindChild(doc_, element_, hint_, name);
            if (child != XmlDocument::kNone) Value(child, name, value);
        }
    }

private:
    std::string_view Text(uint32_t e, std::string_view name) const { return detail::ElementText(doc_.at(e), name); }

    void Value(uint32_t e, std::string_view name, std::string& v) const { v = Text(e, name); }
    void Value(uint32_t e, std::string_view name, std::optional<std::string>& v) const {
        v = std::string(Text(e, name));
    }
    void Value(uint32_t e, std::string_view name, std::optional<Bytes>& v) const {
        v = DecodeBase64(Text(e, name), name);
    }
    void Value(uint32_t e, std::string_view name, bool& v) const { v = ParseBool(Text(e, name), name); }
    void Value(uint32_t e, std::string_view name, int32_t& v) const { v = ParseInt32(Text(e, name), name); }
    void Value(uint32_t e, std::string_view name, int64_t& v) const { v = ParseInt64(Text(e, name), name); }
    void Value(uint32_t e, std::string_view name, float& v) const { v = ParseFloat(Text(e, name), name); }
    void Value(uint32_t e, std::string_view name, double& v) const { v = ParseDouble(Text(e, name), name); }

    template <serial::NamedEnum E>
    void Value(uint32_t e, std::string_view name, E& v) const {
        std::string_view text = Text(e, name);
        auto parsed = serial::EnumFromName<E>(text);
        if (!parsed) detail::ThrowBadEnum(text, name);
        v = *parsed;
    }

    template <XmlRecord R>
    void Value(uint32_t e, std::string_view, R& record) const {
        Reader nested(doc_, e);
        R::Fields(record, nested);
    }

    template <typename T>
    void AppendItems(uint32_t list, std::vector<T>& out) const {
        constexpr std::string_view item = ItemName<T>();
        for (uint32_t child = doc_.at(list).firstChild; child != XmlDocument::kNone;
             child = doc_.at(child).nextSibling) {
            if (!detail::IsOurs(doc_.at(child), item)) continue;
            T value{};
            Value(child, item, value);
            out.push_back(std::move(value));
        }
    }

    const XmlDocument& doc_;
    uint32_t element_;
    uint32_t hint_;
};

// The whole document of `record`: declaration, root with the namespace declarations, fields.
template <XmlRecord R>
std::string WriteDocument(const R& record) {
    detail::Output out;
    out.text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<";
    out.text += R::kXmlName;
    out.text +=
        " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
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
R ReadDocumentInPlace(char* data, std::size_t size) {
    XmlDocument doc(data, size);
    detail::CheckRoot(doc, R::kXmlName);
    R record{};
    Reader reader(doc, doc.rootIndex());
    R::Fields(record, reader);
    return record;
}

template <XmlRecord R>
R ReadDocumentInPlace(std::string& text) {
    return ReadDocumentInPlace<R>(text.data(), text.size());
}

template <XmlRecord R>
R ReadDocument(std::string_view text) {
    std::string copy(text);
    return ReadDocumentInPlace<R>(copy);
}

}  // namespace platform::xml
