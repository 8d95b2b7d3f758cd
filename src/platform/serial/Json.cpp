/*
 * Turns text into a JSON tree and back, and takes typed values out of that tree with errors that
 * name the member. Parse refuses text nested too deep while the tree is still being built. The
 * named reads go through FindMember and then the As functions, which do the type and range checks
 * and throw JsonError. The one state kept between calls is a per-thread nesting count, which
 * NestingGuard raises and lowers.
 */
#include "platform/serial/Json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/text/AsciiCase.h"

namespace platform::json {
namespace {

[[noreturn]] void WrongType(std::string_view context, std::string_view expected, const Json& value) {
    throw JsonError("'" + std::string(context) + "' should be " + std::string(expected) + " but is " +
                    std::string(value.type_name()));
}

// Assigns only after the conversion has returned, so a member that throws leaves `out` untouched.
template <typename T>
bool ReadWith(const Json& object, std::string_view name, T& out, T (*convert)(const Json&, std::string_view)) {
    const Json* member = FindMember(object, name);
    if (!member || member->is_null()) return false;
    out = convert(*member, name);
    return true;
}

float AsFloat(const Json& value, std::string_view context) { return static_cast<float>(AsDouble(value, context)); }

}  // namespace

namespace {

// The library's own tree builder, stopped at the first level too many, before the value exists
// anywhere but in the half-built tree (which the library frees without recursing).
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;
    explicit DepthLimitedBuilder(Json& root) : Base(root, true) {}

    // Hides the base's function instead of overriding it: sax_parse is a template on the handler's
    // type, so it calls this version without a virtual function.
    bool start_object(std::size_t elements) {
        Enter();
        return Base::start_object(elements);
    }
    bool end_object() {
        // Depth counts the levels open now, not containers seen: "[[],[]]" never goes past 2.
        --depth_;
        return Base::end_object();
    }
    bool start_array(std::size_t elements) {
        Enter();
        return Base::start_array(elements);
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }

private:
    void Enter() {
        // The 128th open level passes and the 129th throws, before the base adds a node for it.
        if (++depth_ > kMaxParseDepth)
            throw JsonError("malformed JSON: arrays and objects are nested more than " +
                            std::to_string(kMaxParseDepth) + " levels deep");
    }
    int depth_ = 0;
};

}  // namespace

Json Parse(std::string_view text) {
    Json root;
    DepthLimitedBuilder builder(root);
    // Only the library's exceptions are reworded; the JsonError from the depth check is no kin of
    // theirs and passes through as thrown.
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(std::string("malformed JSON: ") + e.what());
    }
    return root;
}

std::string Dump(const Json& value) { return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

const Json* FindMember(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const Json* folded = nullptr;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == name) return &it.value();
        // The search goes on after a folded match because an exact one may follow: for "id",
        // {"ID":1,"id":2} gives 2, while {"ID":1,"Id":2} gives 1.
        if (!folded && text::EqualsIgnoringCase(it.key(), name)) folded = &it.value();
    }
    return folded;
}

std::string AsString(const Json& value, std::string_view context) {
    if (!value.is_string()) WrongType(context, "a string", value);
    return value.get<std::string>();
}

int64_t AsInt64(const Json& value, std::string_view context) {
    if (value.is_number_integer()) {
        // The library keeps non-negative integers as unsigned, so a value above the signed maximum
        // would turn negative in the conversion below.
        if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
            throw JsonError("'" + std::string(context) + "' is out of the 64-bit range");
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // Accepts 3.0 or 1e3 but not 3.5. The bound lies just under 2^63 (about 9.223e18), past
        // which the cast is undefined.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
    }
    WrongType(context, "an integer", value);
}

int32_t AsInt32(const Json& value, std::string_view context) {
    int64_t v = AsInt64(value, context);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw JsonError("'" + std::string(context) + "' is out of the 32-bit range");
    return static_cast<int32_t>(v);
}

double AsDouble(const Json& value, std::string_view context) {
    if (!value.is_number()) WrongType(context, "a number", value);
    return value.get<double>();
}

bool AsBool(const Json& value, std::string_view context) {
    if (!value.is_boolean()) WrongType(context, "true or false", value);
    return value.get<bool>();
}

bool Read(const Json& o, std::string_view n, std::string& out) { return ReadWith<std::string>(o, n, out, AsString); }
bool Read(const Json& o, std::string_view n, bool& out) { return ReadWith<bool>(o, n, out, AsBool); }
bool Read(const Json& o, std::string_view n, int32_t& out) { return ReadWith<int32_t>(o, n, out, AsInt32); }
bool Read(const Json& o, std::string_view n, int64_t& out) { return ReadWith<int64_t>(o, n, out, AsInt64); }
bool Read(const Json& o, std::string_view n, float& out) { return ReadWith<float>(o, n, out, AsFloat); }
bool Read(const Json& o, std::string_view n, double& out) { return ReadWith<double>(o, n, out, AsDouble); }

bool Read(const Json& object, std::string_view name, std::vector<std::string>& out) {
    const Json* member = FindMember(object, name);
    if (!member || member->is_null()) return false;
    if (!member->is_array()) WrongType(name, "an array", *member);
    // Filled aside, so a wrong item halfway leaves the caller's list whole. A null item throws
    // too, as it is not a string.
    std::vector<std::string> items;
    for (const Json& item : *member) items.push_back(AsString(item, name));
    out = std::move(items);
    return true;
}

Json FloatJson(float value) {
    // The shortest text that reads back as this float, read as a double, dumps as that text.
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    if (ec != std::errc()) return Json(static_cast<double>(value));
    double shortest = 0;
    // to_chars writes no terminating zero, so the text ends at `end`.
    std::from_chars(text, end, shortest);
    return Json(shortest);
}

namespace {
// One count per thread, so records read in parallel don't use up each other's levels.
thread_local int nesting = 0;
constexpr int kMaxNesting = 64;
}  // namespace

NestingGuard::NestingGuard() {
    if (++nesting > kMaxNesting) {
        // A constructor that throws gets no destructor call, so the level is given back here;
        // otherwise this thread's count would stay one too high.
        --nesting;
        throw JsonError("records are nested more than 64 levels deep");
    }
}

NestingGuard::~NestingGuard() { --nesting; }

}  // namespace platform::json
