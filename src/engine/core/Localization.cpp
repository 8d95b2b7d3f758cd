/*
 * Keeps one process-wide table of texts and answers look-ups by key in the current language. The
 * first look-up reads the table from the assets folder unless LoadFile or LoadText has already
 * filled it; both ways end in Parse, which replaces what was there. Lookup then tries the current
 * language, English and finally the key itself, and FormatText puts arguments into the result.
 * Loading, look-ups and language changes take one mutex, which is released before the listeners of
 * a language change run.
 */
#include "engine/core/Localization.h"

#include <fstream>
#include <map>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"

namespace engine {
namespace {

struct Table {
    std::mutex mutex;
    bool loaded = false;
    std::vector<std::string> languages;  // column names after "key"
    // std::less<> lets find take a string_view without building a std::string. A row holds the
    // cells after the key, so its index i matches languages[i]; it may be shorter than languages.
    std::map<std::string, std::vector<std::string>, std::less<>> rows;
    std::string language = "English";
    Event<> changed;
};

// Built on first use, so static initialisers in other files can reach it whatever order they run
// in.
Table& T() {
    static Table table;
    return table;
}

std::string Unescape(std::string_view cell) {
    std::string out;
    out.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        // A backslash that ends the cell has nothing to escape and is copied as it is; one before
        // an unknown character is kept together with that character.
        if (cell[i] != '\\' || i + 1 == cell.size()) {
            out += cell[i];
            continue;
        }
        char next = cell[++i];
        if (next == 'n')
            out += '\n';
        else if (next == 't')
            out += '\t';
        else if (next == '\\')
            out += '\\';
        else {
            out += '\\';
            out += next;
        }
    }
    return out;
}

// The views point into the line, so they are valid only while the parsed text is. Two tabs in a
// row give an empty cell, which keeps later cells in their own columns.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return cells;
}

void Parse(Table& t, std::string_view text) {
    t.languages.clear();
    t.rows.clear();
    // Also set for text passed to LoadText, so the next look-up does not replace it with the
    // assets file.
    t.loaded = true;
    bool header = true;
    int lineNumber = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        // Lines are split at \n alone; without this, a file with Windows line ends would leave \r
        // on the last language name and the last text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        auto cells = SplitTabs(line);
        if (header) {
            header = false;
            for (std::size_t i = 1; i < cells.size(); ++i) t.languages.emplace_back(cells[i]);
            continue;
        }
        std::string key(cells[0]);
        if (key.empty()) continue;
        if (t.rows.count(key))
            Log::Warning("engine", "Localisation key \"" + key + "\" appears twice; line " +
                                       std::to_string(lineNumber) + " wins");
        std::vector<std::string> texts;
        // Cells beyond the header's columns are dropped.
        for (std::size_t i = 1; i < cells.size() && i <= t.languages.size(); ++i) texts.push_back(Unescape(cells[i]));
        t.rows[key] = std::move(texts);
    }
}

void EnsureLoaded(Table& t) {
    if (t.loaded) return;
    std::string path = Application::assetsPath() + "/localization.tsv";
    std::ifstream in(path, std::ios::binary);
    // Set before the check, so a missing file is warned about once and not at every look-up.
    t.loaded = true;
    if (!in) {
        Log::Warning("engine", "Localisation table " + path + " is missing; keys show as they are");
        return;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Parse(t, text);
}

std::string Lookup(std::string_view key) {
    Table& t = T();
    std::lock_guard lock(t.mutex);
    EnsureLoaded(t);
    auto row = t.rows.find(key);
    if (row == t.rows.end()) return std::string(key);
    auto column = [&](std::string_view language) -> const std::string* {
        // The size check covers rows with fewer cells than the header; a missing cell counts as
        // empty and falls through to English.
        for (std::size_t i = 0; i < t.languages.size(); ++i)
            if (t.languages[i] == language && i < row->second.size() && !row->second[i].empty()) return &row->second[i];
        return nullptr;
    };
    if (const std::string* text = column(t.language)) return *text;
    if (const std::string* text = column("English")) return *text;
    return std::string(key);
}

}  // namespace

std::string Localization::FormatText(std::string_view text, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c == '{') {
            std::size_t close = text.find('}', i);
            // A placeholder without a closing brace, with a name that is not a number or with an
            // index past the arguments is copied literally: "{0:0.0} of {5}" with the arguments 7
            // and 9 gives "7 of {5}". Inserted arguments are not scanned again.
            if (close != std::string_view::npos) {
                std::string_view inside = text.substr(i + 1, close - i - 1);
                inside = inside.substr(0, inside.find(':'));
                bool digits = !inside.empty() && inside.find_first_not_of("0123456789") == std::string_view::npos;
                if (digits) {
                    std::size_t index = std::stoul(std::string(inside));
                    if (index < args.size()) {
                        out += args[index];
                        i = close;
                        continue;
                    }
                }
            }
        }
        out += c;
    }
    return out;
}

std::string Localization::Get(std::string_view key) { return Lookup(key); }

std::string Localization::Get(std::string_view key, const std::vector<std::string>& args) {
    return FormatText(Lookup(key), args);
}

bool Localization::Has(std::string_view key) {
    Table& t = T();
    std::lock_guard lock(t.mutex);
    EnsureLoaded(t);
    return t.rows.find(key) != t.rows.end();
}

const std::string& Localization::language() { return T().language; }

void Localization::SetLanguage(std::string language) {
    {
        std::lock_guard lock(T().mutex);
        if (T().language == language) return;
        T().language = std::move(language);
    }
    // Invoked outside the lock because listeners look texts up again, and Get would lock the same
    // non-recursive mutex.
    T().changed.Invoke();
}

Event<>& Localization::languageChanged() { return T().changed; }

bool Localization::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A failed read leaves the present table in place.
    if (!in) {
        Log::Error("engine", "Cannot read the localisation table " + path);
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LoadText(text);
    return true;
}

void Localization::LoadText(std::string_view text) {
    std::lock_guard lock(T().mutex);
    Parse(T(), text);
}

void Localization::ResetForTests() {
    Table& t = T();
    std::lock_guard lock(t.mutex);
    t.loaded = false;
    t.languages.clear();
    t.rows.clear();
    t.language = "English";
    t.changed.Clear();
}

namespace {
const StaticServices::Registration registration("localization", StaticServices::Stage::Engine,
                                                &Localization::ResetForTests);
}  // namespace

}  // namespace engine
