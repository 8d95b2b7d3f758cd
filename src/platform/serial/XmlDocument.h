#pragma once
// A small, fast XML parser for the object form: elements with their names, their text and their
// children, parsed in place (texts and names point into the parsed buffer). It checks what makes a
// document well-formed for our purposes (matching tags, one root, known entities, quoted
// attributes) and drops what the object form never reads: comments, processing instructions, the
// document type, attribute values other than a namespace. Map archives carry megabytes of Base64
// text, and general DOM parsers spent most of the read time building nodes we never look at.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xml {

// Names are short: an inline loop beats a library call per comparison.
inline bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

class XmlDocument {
public:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr uint32_t kHasChildren = 1u << 31;
    static constexpr uint32_t kForeign = 1u << 30;
    static constexpr uint32_t kSizeMask = kForeign - 1;

    struct Element {
        const char* nameData = nullptr;
        const char* textData = nullptr;
        uint32_t nameSize = 0;
        uint32_t textSize = 0;
        uint32_t firstChild = kNone;
        uint32_t nextSibling = kNone;

        std::string_view name() const { return {nameData, nameSize & kSizeMask}; }
        // Character data and CDATA, decoded, line ends as "\n"; with child elements only what
        // came before the first of them.
        std::string_view text() const { return {textData, textSize}; }
        bool hasChildElements() const { return nameSize & kHasChildren; }
        // Sets a default namespace of its own.
        bool foreignNamespace() const { return nameSize & kForeign; }
    };

    // Parses `buffer`, which must stay alive and unchanged by others while the document is used;
    // the parse rewrites parts of it. A UTF-8 BOM is skipped; UTF-16 (with a BOM, or recognised
    // from "<?") is converted first. Throws XmlError (Xml.h) for a document that is not
    // well-formed.
    XmlDocument(char* data, std::size_t size);
    explicit XmlDocument(std::string& buffer) : XmlDocument(buffer.data(), buffer.size()) {}

    const Element& root() const { return elements_[0]; }
    uint32_t rootIndex() const { return 0; }
    const Element& at(uint32_t index) const { return elements_[index]; }

private:
    void Parse(char* begin, char* end);

    std::vector<Element> elements_;
    std::string converted_;  // the UTF-8 form of a UTF-16 document
};

}  // namespace platform::xml
