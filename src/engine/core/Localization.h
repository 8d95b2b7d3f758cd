#pragma once
// The localisation table: texts by key, one column per language ("English", "Russian", "French").
// Texts are looked up when they are shown, so a change of language shows at the next look-up.
//
// The table is assets/localization.tsv: a header line "key<TAB>English<TAB>Russian<TAB>French",
// then one key per line; lines starting with "#" and empty lines are skipped; "\n", "\t" and "\\"
// in a cell stand for a line break, a tab and a backslash. A cell left empty falls back to the
// English text; a key missing from the table shows as the key itself.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"

namespace engine {

class Localization {
public:
    static std::string Get(std::string_view key);
    // Formats "{0}", "{1}", ... in the text with the arguments ("{{" and "}}" are literal braces;
    // a format after a colon, as in "{0:0.0}", is ignored: the caller formats numbers).
    static std::string Get(std::string_view key, const std::vector<std::string>& args);
    template <class... Args>
    static std::string Format(std::string_view key, const Args&... args) {
        return Get(key, std::vector<std::string>{ToText(args)...});
    }
    static bool Has(std::string_view key);

    static const std::string& language();
    // "English", "Russian" or "French"; another name reads the English column.
    static void SetLanguage(std::string language);
    // Raised after the language changed, so open screens can look their texts up again.
    static Event<>& languageChanged();

    // Reads the table from a file or a text (replacing what was loaded). False on a missing file.
    static bool LoadFile(const std::string& path);
    static void LoadText(std::string_view text);
    static void ResetForTests();

    static std::string FormatText(std::string_view text, const std::vector<std::string>& args);

private:
    template <class T>
    static std::string ToText(const T& value) {
        if constexpr (std::is_convertible_v<T, std::string_view>) {
            return std::string(std::string_view(value));
        } else {
            std::ostringstream out;
            out << value;
            return out.str();
        }
    }
};

}  // namespace engine
