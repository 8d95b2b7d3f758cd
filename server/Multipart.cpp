/*
 * Cuts a form body into fields in one forward pass. FormBoundary takes the boundary from the
 * content type, and ParseMultipart then alternates between header lines, up to a blank one, and
 * data, up to the next delimiter. Parameter reads the attributes of both the content type and
 * Content-Disposition. Fields are copied out of the body, and a malformed part throws, so the
 * caller gets the whole list or none of it.
 */
#include "server/Multipart.h"

#include "platform/text/AsciiCase.h"

namespace gameserver {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The value of `key=` among a header's parameters ("form-data; name=\"file\"; filename=\"a.png\"").
// The first piece (the header's own value) is skipped; quoted values may hold ";" and escapes.
std::optional<std::string> Parameter(std::string_view header, std::string_view key) {
    std::size_t at = header.find(';');
    while (at != std::string_view::npos && at < header.size()) {
        ++at;  // past ';'
        while (at < header.size() && (header[at] == ' ' || header[at] == '\t')) ++at;
        // A piece that meets ";" before "=" has no value and is skipped: in "form-data; x; name=a"
        // the search passes over x and goes on to name.
        std::size_t stop = header.find_first_of("=;", at);
        std::string_view name =
            Trim(header.substr(at, stop == std::string_view::npos ? std::string_view::npos : stop - at));
        if (stop == std::string_view::npos) return std::nullopt;
        if (header[stop] == ';') {
            at = stop;
            continue;
        }
        at = stop + 1;
        while (at < header.size() && (header[at] == ' ' || header[at] == '\t')) ++at;
        std::string value;
        if (at < header.size() && header[at] == '"') {
            bool closed = false;
            for (++at; at < header.size(); ++at) {
                // A backslash makes the next character literal, so "a\"b" in quotes gives a"b and
                // the inner quote does not end the value.
                if (header[at] == '\\' && at + 1 < header.size()) {
                    value += header[++at];
                } else if (header[at] == '"') {
                    closed = true;
                    ++at;
                    break;
                } else {
                    value += header[at];
                }
            }
            if (!closed) throw MultipartError("unterminated quoted value of " + std::string(name));
            // The search for the next ";" starts after the closing quote, so one inside the value
            // does not split it.
            at = header.find(';', at);
        } else {
            std::size_t semi = header.find(';', at);
            value = std::string(
                Trim(header.substr(at, semi == std::string_view::npos ? std::string_view::npos : semi - at)));
            at = semi;
        }
        // Compared only after the value is read, because the position has to move past it either
        // way. The first match wins.
        if (platform::text::EqualsIgnoringCase(name, key)) return value;
    }
    return std::nullopt;
}

}  // namespace

std::string FormBoundary(std::string_view contentType) {
    std::string_view type = Trim(contentType.substr(0, contentType.find(';')));
    if (!platform::text::EqualsIgnoringCase(type, "multipart/form-data"))
        throw MultipartError("not a multipart form: " + std::string(type));
    auto boundary = Parameter(contentType, "boundary");
    // An empty boundary would leave the bare delimiter "--", which ordinary data may well contain.
    if (!boundary || boundary->empty() || boundary->size() > 70) throw MultipartError("no usable boundary");
    return *boundary;
}

std::vector<FormField> ParseMultipart(std::string_view contentType, std::string_view body, std::size_t maxFields) {
    const std::string delimiter = "--" + FormBoundary(contentType);
    std::vector<FormField> fields;

    std::size_t at = body.find(delimiter);
    // Anything before the first boundary (a preamble) must end with a line end of its own.
    if (at == std::string_view::npos || (at != 0 && (at < 2 || body.substr(at - 2, 2) != "\r\n")))
        throw MultipartError("the body does not start with the boundary");
    at += delimiter.size();
    for (;;) {
        // The position is at most the body's size, so substr gives a short or empty piece at the
        // end instead of throwing, and a truncated body fails the next check.
        if (body.substr(at, 2) == "--") return fields;  // the closing delimiter
        // This also rejects a longer word that merely begins with the boundary: with boundary
        // "ab", the text "--abc" finds "c" here.
        if (body.substr(at, 2) != "\r\n") throw MultipartError("a boundary is not followed by a line end");
        at += 2;
        // Tested after the closing delimiter, so exactly maxFields fields pass; with 16, the start
        // of a seventeenth throws.
        if (fields.size() == maxFields) throw MultipartError("too many fields");

        FormField field;
        bool disposition = false;
        for (;;) {
            std::size_t end = body.find("\r\n", at);
            if (end == std::string_view::npos) throw MultipartError("headers of a field do not end");
            std::string_view line = body.substr(at, end - at);
            at = end + 2;
            // The blank line ends the headers, and the position already stands on the first byte
            // of data.
            if (line.empty()) break;
            if (line.size() > 1024) throw MultipartError("a field header is too long");
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) throw MultipartError("a field header has no name");
            std::string_view name = Trim(line.substr(0, colon));
            std::string_view value = Trim(line.substr(colon + 1));
            // Names match in any letter case; headers other than these two are passed over.
            if (platform::text::EqualsIgnoringCase(name, "Content-Disposition")) {
                std::string_view kind = Trim(value.substr(0, value.find(';')));
                if (!platform::text::EqualsIgnoringCase(kind, "form-data"))
                    throw MultipartError("a field is not form-data");
                auto fieldName = Parameter(value, "name");
                if (!fieldName) throw MultipartError("a field has no name");
                field.name = *fieldName;
                field.fileName = Parameter(value, "filename");
                disposition = true;
            } else if (platform::text::EqualsIgnoringCase(name, "Content-Type")) {
                field.contentType = std::string(value);
            }
        }
        if (!disposition) throw MultipartError("a field has no Content-Disposition");

        // The line end before the delimiter belongs to the delimiter, so "abc\r\n--b" yields
        // "abc", and line ends inside the data survive. An empty field still needs that line end
        // after its blank line.
        std::size_t next = body.find("\r\n" + delimiter, at);
        if (next == std::string_view::npos) throw MultipartError("a field does not end with the boundary");
        field.data = std::string(body.substr(at, next - at));
        fields.push_back(std::move(field));
        // Steps over the line end and the delimiter: with the match at 100 and a delimiter of 10
        // characters, reading goes on at 112.
        at = next + 2 + delimiter.size();
    }
}

}  // namespace gameserver
