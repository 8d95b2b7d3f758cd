/*
 * Walks a record through its own Fields function and appends text for each field it is handed to
 * one shared string. Dump starts the walk with an empty prefix; a field that is itself a record
 * gets a nested Dumper whose prefix is the path so far, so a record's lines stand together in
 * field order. The Value overloads choose the text by type and keep null, empty and bit-level
 * float differences visible.
 */
#pragma once
// Every field of a project record, one "path = value" line each, in the form that XmlOracle.cs
// prints for the records it reads with .NET, so the two sides can be compared line by line.
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "maps/Project.h"
#include "platform/files/Files.h"
#include "platform/serial/Xml.h"

namespace maps_test {

class Dumper {
public:
    Dumper(std::string prefix, std::string& out) : prefix_(std::move(prefix)), out_(out) {}

    template <typename T>
    void operator()(std::string_view name, const T& value) {
        Value(prefix_.empty() ? std::string(name) : prefix_ + "." + std::string(name), value);
    }

private:
    void Line(const std::string& path, const std::string& text) { out_ += path + " = " + text + "\n"; }

    static std::string Quote(std::string_view s) {
        std::string q = "\"";
        for (char c : s) {
            auto u = static_cast<unsigned char>(c);
            if (c == '\\')
                q += "\\\\";
            else if (c == '"')
                q += "\\\"";
            else if (u < 0x20 || u == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                q += buf;
            } else
                q += c;
        }
        return q + "\"";
    }

    void Value(const std::string& p, const std::optional<std::string>& v) { Line(p, v ? Quote(*v) : "null"); }
    void Value(const std::string& p, const std::string& v) { Line(p, Quote(v)); }
    void Value(const std::string& p, const std::optional<std::vector<uint8_t>>& v) {
        Line(p, v ? "b64:" + platform::xml::EncodeBase64(*v) : "null");
    }
    void Value(const std::string& p, float v) {
        char buf[16];
        // Prints the bits, so 1 gives f:3f800000 and -0 differs from 0; NaN gets one fixed text
        // because its bits can vary.
        std::snprintf(buf, sizeof buf, "%08x", std::bit_cast<uint32_t>(v));
        Line(p, std::isnan(v) ? "f:NaN" : std::string("f:") + buf);
    }
    void Value(const std::string& p, int32_t v) { Line(p, std::to_string(v)); }
    void Value(const std::string& p, bool v) { Line(p, v ? "true" : "false"); }
    template <platform::serial::NamedEnum E>
    void Value(const std::string& p, E v) {
        Line(p, std::string(platform::serial::EnumName(v).value_or("?")));
    }
    template <typename T>
    void Value(const std::string& p, const std::vector<T>& list) {
        // The count comes first, so an empty list still leaves a line.
        out_ += p + ".count = " + std::to_string(list.size()) + "\n";
        for (std::size_t i = 0; i < list.size(); ++i) Value(p + "[" + std::to_string(i) + "]", list[i]);
    }
    template <platform::xml::XmlRecord R>
    void Value(const std::string& p, const R& record) {
        Dumper nested(p, out_);
        R::Fields(record, nested);
    }

    std::string prefix_;
    // Nested dumpers append to the same string, which must outlive them.
    std::string& out_;
};

inline std::string ReadWhole(const std::string& path) {
    auto text = platform::files::ReadAll(path);
    if (!text) throw std::runtime_error("missing " + path);
    return *text;
}

inline std::string Dump(const Project& project) {
    std::string out;
    Dumper dumper("", out);
    Project::Fields(project, dumper);
    return out;
}

}  // namespace maps_test
