/*
 * Keeps the game's options as key and value texts in memory, backed by one file with a "key|value"
 * line for each. The first access reads the file and adds missing defaults; later reads come from
 * memory, and a change normally rewrites the whole file. Typed getters and setters convert to and
 * from the stored text. If the file exists but cannot be read, the defaults serve in memory and
 * changes are set aside, so that the unread file is not overwritten; the next change tries to read
 * it again and merges them.
 */
#include "maps/SSytem.h"

#include <charconv>
#include <optional>
#include <unordered_map>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "maps/StoreSecrets.h"
#include "maps/StringCipher.h"
#include "platform/files/Files.h"
#include "platform/text/AsciiCase.h"

namespace {

// The vector keeps the order for saving, and index maps a key to its position there. Nothing here
// removes an entry, so the positions stay valid.
struct Store {
    std::vector<std::pair<std::string, std::string>> entries;  // in the order keys came in
    std::unordered_map<std::string, std::size_t> index;

    const std::string* Find(const std::string& key) const {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &entries[it->second].second;
    }
    // Returns false when the key was already there (the value is replaced).
    bool Put(const std::string& key, std::string value) {
        // entries.size() is the position the new entry is about to take. emplace changes nothing
        // when the key exists, and the entry then keeps its old place: a=1, b=2, a=3 ends as a=3,
        // b=2.
        auto [it, inserted] = index.emplace(key, entries.size());
        if (inserted) {
            entries.emplace_back(key, std::move(value));
        } else {
            entries[it->second].second = std::move(value);
        }
        return inserted;
    }
};

// A function-local static is built on first use, so the store can also be reached during another
// file's static initialisation. Empty means not loaded yet.
std::optional<Store>& Held() {
    static std::optional<Store> store;
    return store;
}

// While the file cannot be read, the options live in memory only, and the changes made meanwhile
// wait here to be written once the file reads again.
struct Unread {
    bool unread = false;
    Store changes;
};

Unread& Waiting() {
    static Unread waiting;
    return waiting;
}

struct DefaultLine {
    const char* key;
    const char* value;
};

// {0}, {1} and {2} of the default text are the floats 0.9, 0.5 and 0.3.
const DefaultLine kDefaults[] = {
    {"bloomQuality", "2"},       {"fileLoad", "false"},        {"console", "false"},
    {"showfps", "false"},        {"leftCubeColor", "0;{0};1"}, {"rightCubeColor", "1;{1};0"},
    {"leftDirColor", "1;1;1"},   {"rightDirColor", "1;1;1"},   {"NoArrows", "False"},
    {"NoLines", "False"},        {"CubesSpeed", "10"},         {"MusicSpeed", "10"},
    {"GlowQuality", "2"},        {"TrackTextSide", "0"},       {"GlowPower", "2"},
    {"SliceSound", "True"},      {"SliceVolume", "{2}"},       {"MenuMusic", "True"},
    {"MenuMusicVolume", "1"},    {"FingerPause", "0"},         {"Vibration", "1"},
    {"KickVideo", "True"},       {"EnableFileLoad", "0"},      {"EnableConsole", "0"},
    {"EnableFps", "0"},          {"GlowPowerSaberLeft", "50"}, {"GlowPowerSaberRight", "50"},
    {"GlowPowerCubeLeft", "50"}, {"GlowPowerCubeRight", "50"}, {"TrailLength", "50"},
};

std::string DefaultValue(const DefaultLine& line) {
    std::string value = line.value;
    const std::pair<const char*, float> fills[] = {{"{0}", 0.9f}, {"{1}", 0.5f}, {"{2}", 0.3f}};
    // Each mark is three characters long and is replaced at most once: "0;{0};1" becomes
    // "0;0.9;1".
    for (const auto& [mark, number] : fills)
        if (auto at = value.find(mark); at != std::string::npos) value.replace(at, 3, SSytem::FormatFloat(number));
    return value;
}

std::string TextOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text;
    // Nothing is escaped, so a key must not hold '|' or a line break, nor a value a line break;
    // '|' in a value is fine, since Parse cuts at the first one.
    for (const auto& [key, value] : entries) text += key + "|" + value + "\n";
    return text;
}

void SaveStore(const Store& store) {
    platform::files::WriteAtomically(SSytem::filepath(), TextOf(store.entries), platform::files::Flush::BySystem);
}

// The options of a file's text, the default ones added where missing; `added` tells whether any was.
Store Parse(const std::string& text, const std::string& path, bool& added) {
    Store store;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t bar = line.find('|');
        // Lines without a bar are dropped from the store, and so from the file at the next save.
        if (bar == std::string_view::npos) continue;
        std::string key(line.substr(0, bar));
        if (!store.Put(key, std::string(line.substr(bar + 1))))
            engine::Log::Warning("ssytem",
                                 "[SSytem] The key " + key + " occurs twice in " + path + "; the last value is kept");
    }
    added = false;
    // Defaults come after the file's lines, so they only fill gaps and land at the end.
    for (const auto& line : kDefaults)
        if (!store.Find(line.key)) added |= store.Put(line.key, DefaultValue(line));
    return store;
}

Store& Loaded() {
    if (Held()) return *Held();
    const std::string path = SSytem::filepath();
    std::optional<std::string> text;
    try {
        // ReadAll gives nothing for a missing file and throws for one it cannot read. The two must
        // stay apart: the first may be created with the defaults, the second must not be written
        // over.
        text = platform::files::ReadAll(path);
    } catch (const platform::files::FileError& e) {
        engine::Log::Error("ssytem", std::string("[SSytem] ") + e.what() +
                                         "; the default options are used, and nothing is written over the file");
        bool added = false;
        Held() = Parse(SSytem::defaultSave(), path, added);
        // From here on Held is set, so getters go on with these defaults without touching the
        // disk; only SetString tries the file again.
        Waiting() = Unread{true, {}};
        return *Held();
    }
    bool missing = !text;
    if (missing) text = SSytem::defaultSave();
    bool added = false;
    Held() = Parse(*text, path, added);
    // A store that cannot be written at load still serves its options; the next change tries again.
    if (missing || added) {
        try {
            if (missing) {
                platform::files::WriteAtomically(path, *text, platform::files::Flush::BySystem);
            } else {
                SaveStore(*Held());
            }
        } catch (const platform::files::FileError& e) {
            engine::Log::Error("ssytem", std::string("[SSytem] ") + e.what());
        }
    }
    return *Held();
}

// After a read error: the file as it reads now with the changes made meanwhile, or nothing while
// it still cannot be read.
bool ReadAgain() {
    std::optional<std::string> text;
    try {
        text = platform::files::ReadAll(SSytem::filepath());
    } catch (const platform::files::FileError&) {
        return false;
    }
    bool added = false;
    Store store = Parse(text ? *text : SSytem::defaultSave(), SSytem::filepath(), added);
    // Applied last, so an option changed while the file was unreadable wins over the file's value,
    // and untouched ones take the file's value instead of the default.
    for (auto& [key, value] : Waiting().changes.entries) store.Put(key, std::move(value));
    Held() = std::move(store);
    Waiting() = Unread{};
    return true;
}

const DefaultLine* DefaultFor(const std::string& key) {
    for (const auto& line : kDefaults)
        if (key == line.key) return &line;
    return nullptr;
}

// The stored value; a missing key logs and gives its default line's value, or the empty text.
std::string Lookup(const std::string& key, bool* missing = nullptr) {
    if (const std::string* value = Loaded().Find(key)) return *value;
    engine::Log::Error("ssytem", "Try get var with key " + key + " but value is empty");
    if (missing) *missing = true;
    const DefaultLine* line = DefaultFor(key);
    return line ? DefaultValue(*line) : std::string();
}

// Accepts surrounding white space and a leading '+', which from_chars does not take by itself. The
// whole rest must be a number: " +12 " gives 12, while "12a", "1.5" and an out-of-range value give
// false.
bool ParseInt(std::string_view text, int32_t& out) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

float FloatOf(const std::string& key, std::string_view text) {
    float value = 0;
    if (!SSytem::ParseFloat(text, value))
        throw SSytem::ParseError("[SSytem] The value \"" + std::string(text) + "\" of " + key + " is not a number");
    return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        // An empty text gives one empty part, and neighbouring separators give empty parts: "a;;b"
        // splits into "a", "" and "b". The parts view the text passed in, which must outlive them.
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// Red, green and blue from "r;g;b" (more parts are ignored), opaque; nothing when it is no colour.
std::optional<SSytem::Color> ColorOf(std::string_view text) {
    std::vector<std::string_view> parts = Split(text, ';');
    if (parts.size() < 3) return std::nullopt;
    float rgb[3];
    // Since ';' separates the parts, a decimal comma still works: "0;0,9;1" reads as 0, 0.9 and 1.
    for (int i = 0; i < 3; ++i)
        if (!SSytem::ParseFloat(parts[i], rgb[i])) return std::nullopt;
    return SSytem::Color{rgb[0], rgb[1], rgb[2], 1};
}

}  // namespace

std::string SSytem::filepath() { return engine::Application::persistentDataPath() + "/ssave.txt"; }

std::string SSytem::defaultSave() {
    std::string text;
    for (const auto& line : kDefaults) text += std::string(line.key) + "|" + DefaultValue(line) + "\n";
    return text;
}

std::vector<std::pair<std::string, std::string>> SSytem::Entries() { return Loaded().entries; }

std::string SSytem::FormatFloat(float value) {
    char buffer[32];
    // to_chars writes the shortest text that reads back as the same float, such as "0.9" for 0.9f,
    // and does not depend on the locale; 32 characters are enough for any float.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

// Copies the text into a form from_chars takes while checking its shape: sign, digits with at most
// one point or comma, then an optional exponent. "-0,5" becomes "-0.5"; "1,000.5" stops at the
// second separator and fails. White space is not skipped, and out is set only on success.
bool SSytem::ParseFloat(std::string_view text, float& out) {
    std::string normal;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) normal += text[i++];
    bool digits = false, separator = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            normal += c;
            digits = true;
        } else if ((c == '.' || c == ',') && !separator) {
            normal += '.';
            separator = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) normal += text[i++];
        bool exponent = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            normal += text[i];
            exponent = true;
        }
        if (!exponent) return false;
    }
    if (i != text.size()) return false;
    const char* begin = normal.data();
    if (*begin == '+') ++begin;
    auto [end, ec] = std::from_chars(begin, normal.data() + normal.size(), out);
    // A number too large for a float, such as "1e99", ends here as false.
    return ec == std::errc() && end == normal.data() + normal.size();
}

std::string SSytem::GetString(const std::string& key) {
    if (const std::string* value = Loaded().Find(key)) return *value;
    engine::Log::Error("ssytem", "Try get var with key " + key + " but value is empty");
    return {};
}

void SSytem::SetString(const std::string& key, const std::string& value) {
    Store& store = Loaded();
    store.Put(key, value);
    if (Waiting().unread) {
        // Noted apart from the store, because the store now holds defaults that must not replace
        // the file's values in the merge.
        Waiting().changes.Put(key, value);
        if (!ReadAgain()) {
            engine::Log::Warning("ssytem", "[SSytem] " + key + " is kept in memory only: " + filepath() +
                                               " cannot be read, and nothing is written over it");
            return;
        }
    }
    SaveStore(*Held());
}

int32_t SSytem::GetInt(const std::string& key) {
    std::string value = GetString(key);
    int32_t number = 0;
    if (ParseInt(value, number)) return number;
    // SetBool stores "True" or "False", so such options can be read as numbers too. A missing key
    // ends in 0 with two error lines.
    if (value == "True") return 1;
    if (value == "False") return 0;
    engine::Log::Error("ssytem", "ERROR FOR KEY " + key);
    return 0;
}

void SSytem::SetInt(const std::string& key, int32_t value) { SetString(key, std::to_string(value)); }

bool SSytem::GetBool(const std::string& key) {
    std::string value = GetString(key);
    if (value == "0") return false;
    if (value == "1") return true;
    std::string_view text = value;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    if (platform::text::EqualsIgnoringCase(text, "true")) return true;
    if (!platform::text::EqualsIgnoringCase(text, "false")) engine::Log::Error("ssytem", "[SSytem] Bool key: " + key);
    return false;
}

void SSytem::SetBool(const std::string& key, bool value) { SetString(key, value ? "True" : "False"); }

float SSytem::GetFloat(const std::string& key) {
    bool missing = false;
    std::string value = Lookup(key, &missing);
    // Only a missing key without a default gives 0; a stored text that is no number, even an empty
    // one, makes FloatOf throw ParseError.
    if (missing && value.empty()) return 0;
    return FloatOf(key, value);
}

void SSytem::SetFloat(const std::string& key, float value) { SetString(key, FormatFloat(value)); }

SSytem::Color SSytem::GetColor(const std::string& key) {
    bool missing = false;
    std::string value = Lookup(key, &missing);
    if (missing && value.empty()) return Color{0, 0, 0, 1};
    if (auto color = ColorOf(value)) return *color;
    // A damaged colour must not stop the scene that paints with it.
    const DefaultLine* line = DefaultFor(key);
    engine::Log::Warning("ssytem", "[SSytem] The colour \"" + value + "\" of " + key + " is not a colour; " +
                                       (line ? "its default is used" : "opaque black is used"));
    // The default line may itself be no colour, as "false" for "console"; opaque black is then
    // used.
    return line ? ColorOf(DefaultValue(*line)).value_or(Color{0, 0, 0, 1}) : Color{0, 0, 0, 1};
}

void SSytem::SetColor(const std::string& key, float r, float g, float b) {
    SetString(key, FormatFloat(r) + ";" + FormatFloat(g) + ";" + FormatFloat(b));
}

std::map<std::string, std::string> SSytem::GetDictionary(const std::string& key) {
    std::map<std::string, std::string> map;
    const std::string* value = Loaded().Find(key);
    if (!value) {
        engine::Log::Error("ssytem", "Try get dict with key " + key + " but value is empty");
        return map;
    }
    if (value->empty()) return map;
    // Entries look like "name;text", joined by '|': "a;1|b;2" gives a=1 and b=2. An entry without
    // ';' is skipped, and of two with the same name the last wins.
    for (std::string_view entry : Split(*value, '|')) {
        std::size_t at = entry.find(';');
        if (at == std::string_view::npos) continue;
        map[std::string(entry.substr(0, at))] = std::string(entry.substr(at + 1));
    }
    return map;
}

std::map<std::string, int32_t> SSytem::GetDictionaryInt(const std::string& key) {
    std::map<std::string, int32_t> map;
    for (const auto& [name, text] : GetDictionary(key)) {
        int32_t number = 0;
        if (ParseInt(text, number)) map[name] = number;
    }
    return map;
}

void SSytem::SetDictionary(const std::string& key, const std::map<std::string, std::string>& map) {
    std::string value;
    // Names must hold neither ';' nor '|', and texts no '|', or GetDictionary cuts them elsewhere.
    // An empty map is stored as the empty text, which reads back as an empty map.
    for (const auto& [name, text] : map) value += (value.empty() ? "" : "|") + name + ";" + text;
    SetString(key, value);
}

void SSytem::SetDictionary(const std::string& key, const std::map<std::string, int32_t>& map) {
    std::map<std::string, std::string> texts;
    for (const auto& [name, number] : map) texts[name] = std::to_string(number);
    SetDictionary(key, texts);
}

std::string SSytem::Encrypt(std::string_view text) {
    return StringCipher::Encrypt(text, maps::secrets::KeyValueStorePassPhrase());
}

std::string SSytem::Decrypt(std::string_view text) {
    return StringCipher::Decrypt(text, maps::secrets::KeyValueStorePassPhrase());
}

// #name makes the property's name its key in the file, so renaming a property loses the value
// stored under the old one.
#define SSYTEM_INT_PROPERTY(name)                    \
    int32_t SSytem::name() { return GetInt(#name); } \
    void SSytem::name(int32_t value) { SetInt(#name, value); }
#define SSYTEM_BOOL_PROPERTY(name)                 \
    bool SSytem::name() { return GetBool(#name); } \
    void SSytem::name(bool value) { SetBool(#name, value); }
// Colours take their key apart from the name, as leftColor is stored under "leftCubeColor". The
// alpha is not saved; reading gives 1.
#define SSYTEM_COLOR_PROPERTY(name, key)                   \
    SSytem::Color SSytem::name() { return GetColor(key); } \
    void SSytem::name(Color value) { SetColor(key, value.r, value.g, value.b); }

// score and postProcessing have no default line: until first set, they read as 0 and false with
// error lines.
SSYTEM_INT_PROPERTY(score)
SSYTEM_INT_PROPERTY(bloomQuality)
SSYTEM_INT_PROPERTY(GlowPowerSaberLeft)
SSYTEM_INT_PROPERTY(GlowPowerSaberRight)
SSYTEM_INT_PROPERTY(GlowPowerCubeLeft)
SSYTEM_INT_PROPERTY(GlowPowerCubeRight)
SSYTEM_INT_PROPERTY(TrailLength)
SSYTEM_BOOL_PROPERTY(postProcessing)
SSYTEM_BOOL_PROPERTY(fileLoad)
SSYTEM_BOOL_PROPERTY(console)
SSYTEM_BOOL_PROPERTY(showfps)
SSYTEM_COLOR_PROPERTY(leftColor, "leftCubeColor")
SSYTEM_COLOR_PROPERTY(rightColor, "rightCubeColor")
SSYTEM_COLOR_PROPERTY(leftDirColor, "leftDirColor")
SSYTEM_COLOR_PROPERTY(rightDirColor, "rightDirColor")

void SSytem::ResetForTests() {
    // Both go together: changes left in Waiting would otherwise be merged into the next store. The
    // file is untouched, and the next access reads it afresh.
    Held().reset();
    Waiting() = Unread{};
}

namespace {
const engine::StaticServices::Registration registration("key/value store", engine::StaticServices::Stage::Game,
                                                        &SSytem::ResetForTests);
}  // namespace
