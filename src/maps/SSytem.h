#pragma once
// The key/value store of named options in "/ssave.txt": one "key|value" line per option, every
// value a text in memory; typed getters and setters convert, and every change rewrites the file.
// A file that cannot be read is never written over: its options are the defaults in memory, and
// the changes wait there until the file reads again.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

class SSytem {
public:
    // Colours are stored without alpha and read opaque.
    using Color = engine::Color;

    // A float or colour value that is not a number.
    class ParseError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static std::string GetString(const std::string& key);
    static void SetString(const std::string& key, const std::string& value);
    static int32_t GetInt(const std::string& key);
    static void SetInt(const std::string& key, int32_t value);
    static bool GetBool(const std::string& key);
    static void SetBool(const std::string& key, bool value);
    // Throws ParseError for a value that is not a number; a missing key logs and gives 0.
    static float GetFloat(const std::string& key);
    static void SetFloat(const std::string& key, float value);
    // A value that is no colour gives the key's default colour (opaque black for a key without
    // one) and a warning.
    static Color GetColor(const std::string& key);
    static void SetColor(const std::string& key, float r, float g, float b);

    static std::map<std::string, std::string> GetDictionary(const std::string& key);
    static std::map<std::string, int32_t> GetDictionaryInt(const std::string& key);
    static void SetDictionary(const std::string& key, const std::map<std::string, std::string>& map);
    static void SetDictionary(const std::string& key, const std::map<std::string, int32_t>& map);

    static std::string Encrypt(std::string_view text);
    static std::string Decrypt(std::string_view text);

    // Typed properties: the getter reads the key of the same name (colours: see each), the setter writes it.
    static int32_t score();
    static void score(int32_t value);
    static int32_t bloomQuality();
    static void bloomQuality(int32_t value);
    static int32_t GlowPowerSaberLeft();
    static void GlowPowerSaberLeft(int32_t value);
    static int32_t GlowPowerSaberRight();
    static void GlowPowerSaberRight(int32_t value);
    static int32_t GlowPowerCubeLeft();
    static void GlowPowerCubeLeft(int32_t value);
    static int32_t GlowPowerCubeRight();
    static void GlowPowerCubeRight(int32_t value);
    static int32_t TrailLength();
    static void TrailLength(int32_t value);
    static bool postProcessing();
    static void postProcessing(bool value);
    static bool fileLoad();
    static void fileLoad(bool value);
    static bool console();
    static void console(bool value);
    static bool showfps();
    static void showfps(bool value);
    static Color leftColor();  // key "leftCubeColor"
    static void leftColor(Color value);
    static Color rightColor();  // key "rightCubeColor"
    static void rightColor(Color value);
    static Color leftDirColor();
    static void leftDirColor(Color value);
    static Color rightDirColor();
    static void rightDirColor(Color value);

    // The default file text, one "key|value" line per option in its fixed order.
    static std::string defaultSave();
    static std::string filepath();
    // The options in the order their keys entered the store.
    static std::vector<std::pair<std::string, std::string>> Entries();

    // The float form of the file: invariant, with "." (shortest text that reads back the same).
    static std::string FormatFloat(float value);
    // Reads "." or "," as the decimal separator, with an optional sign and exponent.
    static bool ParseFloat(std::string_view text, float& out);

    static void ResetForTests();
};
