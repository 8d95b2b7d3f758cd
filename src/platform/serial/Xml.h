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
#include "platform/serial/XmlParser.h"

namespace platform::xml {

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

[[noreturn]] void ThrowWrongRoot(std::string_view name, std::string_view expected);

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

// Fills records straight from the parser, field by field as their elements come.
class Reader {
public:
    explicit Reader(XmlParser& parser) : parser_(parser) {}

    // The content of the element whose start tag `tag` was just read, into `record`.
    template <XmlRecord R>
    void Record(const Tag& tag, R& record) {
        if (tag.selfClosing) return;
        uint64_t seen = 0;
        int next = 0;  // the field after the last one read
        Tag child;
        // Files list the fields in their order: while the elements come so, each is read at its
        // field without a look-up.
        bool inOrder = true, pending = false;
        int at = 0;
        R::Fields(record, [&](std::string_view name, auto& value) {
            int index = at++;
            if (!inOrder) return;
            if (!parser_.NextChild(tag.name, child, name)) {
                inOrder = false;
                next = -1;
                return;
            }
            if (!child.expected) {
                inOrder = false;
                pending = true;
                return;
            }
            ReadField(child, name, value, index, seen);
            next = index + 1;
        });
        if (next < 0) return;  // the end tag came
        const std::vector<std::string_view>& names = FieldNames<R>();
        const int count = static_cast<int>(names.size());
        for (;;) {
            if (!pending && !parser_.NextChild(tag.name, child, next < count ? names[next] : std::string_view()))
                return;
            pending = false;
            int index = child.expected ? next : -1;
            if (!child.expected && !child.foreign)
                for (int i = 0; i < count; ++i)
                    if (SameName(names[i], child.name)) {
                        index = i;
                        break;
                    }
            if (index < 0 || !Field(record, child, index, seen)) {
                parser_.Skip(child);
                continue;
            }
            next = index + 1;
        }
    }

private:
    template <XmlRecord R>
    static const std::vector<std::string_view>& FieldNames() {
        static const std::vector<std::string_view> names = [] {
            std::vector<std::string_view> list;
            R record{};
            R::Fields(record, [&](std::string_view name, auto&) { list.push_back(name); });
            return list;
        }();
        return names;
    }

    // Reads the field `index` from `element`; false when it is a value that came before (the
    // first one counts, as for the serializer). Every element of a list adds its items, as the
    // serializer appends to the list.
    template <typename T>
    bool ReadField(const Tag& element, std::string_view name, T& value, int index, uint64_t& seen) {
        if constexpr (IsVector<T>::value) {
            AppendItems(element, value);
        } else {
            // Records have far fewer fields than bits here; one beyond them is never marked.
            uint64_t bit = index < 64 ? uint64_t(1) << index : 0;
            if (seen & bit) return false;
            seen |= bit;
            Value(element, name, value);
        }
        return true;
    }

    template <XmlRecord R>
    bool Field(R& record, const Tag& element, int index, uint64_t& seen) {
        bool read = true;
        int at = 0;
        R::Fields(record, [&](std::string_view name, auto& value) {
            if (at++ == index) read = ReadField(element, name, value, index, seen);
        });
        return read;
    }

    std::string_view Text(const Tag& e, std::string_view name) { return parser_.Text(e, name); }

    void Value(const Tag& e, std::string_view name, std::string& v) { v = Text(e, name); }
    void Value(const Tag& e, std::string_view name, std::optional<std::string>& v) { v = std::string(Text(e, name)); }
    void Value(const Tag& e, std::string_view name, std::optional<Bytes>& v) { v = DecodeBase64(Text(e, name), name); }
    void Value(const Tag& e, std::string_view name, bool& v) { v = ParseBool(Text(e, name), name); }
    void Value(const Tag& e, std::string_view name, int32_t& v) { v = ParseInt32(Text(e, name), name); }
    void Value(const Tag& e, std::string_view name, int64_t& v) { v = ParseInt64(Text(e, name), name); }
    void Value(const Tag& e, std::string_view name, float& v) { v = ParseFloat(Text(e, name), name); }
    void Value(const Tag& e, std::string_view name, double& v) { v = ParseDouble(Text(e, name), name); }

    template <serial::NamedEnum E>
    void Value(const Tag& e, std::string_view name, E& v) {
        std::string_view text = Text(e, name);
        for (const auto& member : EnumMembers(E{}))
            if (SameName(member.name, text)) {
                v = member.value;
                return;
            }
        detail::ThrowBadEnum(text, name);
    }

    template <XmlRecord R>
    void Value(const Tag& e, std::string_view, R& record) {
        Record(e, record);
    }

    template <typename T>
    void AppendItems(const Tag& list, std::vector<T>& out) {
        if (list.selfClosing) return;
        constexpr std::string_view item = ItemName<T>();
        Tag child;
        while (parser_.NextChild(list.name, child, item)) {
            if (child.foreign || !SameName(child.name, item)) {
                parser_.Skip(child);
                continue;
            }
            Value(child, item, out.emplace_back());
        }
    }

    XmlParser& parser_;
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

// Reads a document whose root must be the record's element.
template <XmlRecord R>
R ReadDocument(std::string_view text) {
    XmlParser parser(text.data(), text.size());
    Tag root = parser.Root();
    if (root.foreign || !SameName(root.name, R::kXmlName)) detail::ThrowWrongRoot(root.name, R::kXmlName);
    R record{};
    Reader reader(parser);
    reader.Record(root, record);
    parser.Finish();
    return record;
}

}  // namespace platform::xml
