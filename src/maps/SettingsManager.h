#pragma once
// The process-wide settings record and its file "/data/settings.json".
#include <memory>
#include <string>
#include <vector>

#include "maps/SettingsModel.h"

namespace InGame::Settings {

class SettingsManager {
public:
    // The record, loaded at first use. A file that cannot be read, or holds no settings, gives the
    // defaults with an error line and is left as it is. A file that holds no settings is moved
    // aside (to ".bad", or the next free ".N.bad") by the first save; one that cannot be read is
    // never written over: saves keep the record in memory until the file reads again, and then
    // write its options with those changed meanwhile on top.
    static SettingsModel& Settings();
    // Replaces the record and saves it.
    static void Settings(SettingsModel value);

    static void Load();
    // Writes the whole record; write errors (platform::files::FileError) reach the caller.
    // Writes nothing, with a warning, while the file cannot be read.
    static void Save();
    // Deletes the file and installs a default record (written at the next save).
    static void Reset();
    static void ValidateAndCorrect();
    static void CorrectRanges(const PropertyInfo& option, SettingsGroupModel& group);
    static std::string SettingsFilePath();

    static SettingsUIItemType GetItemType(PropertyType type);
    static std::unique_ptr<SettingsUIItemModel> GetSpecificModelForType(const PropertyInfo& option,
                                                                        SettingsGroupModel& group,
                                                                        SettingsUIItemType type);
    static const std::vector<std::string>* GetMediaOrNull(const PropertyInfo& option);
    static bool IsPropertyEnabled(const PropertyInfo& option, const std::vector<PropertyInfo>& searched,
                                  const SettingsGroupModel& group);

    // The record as the file holds it, and a record read from such a text (throws
    // platform::json::JsonError when the text gives no record).
    static std::string ToJson(const SettingsModel& model);
    static SettingsModel FromJson(std::string_view text);

    static void ResetForTests();
};

}  // namespace InGame::Settings
