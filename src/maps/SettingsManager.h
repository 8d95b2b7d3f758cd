#pragma once
// The process-wide settings record and its file "/data/settings.json".
#include <memory>
#include <string>
#include <vector>

#include "maps/SettingsModel.h"

namespace InGame::Settings {

class SettingsManager {
public:
    // The record, loaded at first use. A file that cannot be read gives the defaults with an error
    // line; that file is left as it is until the first change saves over it.
    static SettingsModel& Settings();
    // Replaces the record and saves it.
    static void Settings(SettingsModel value);

    static void Load();
    // Writes the whole record; write errors (platform::files::FileError) reach the caller.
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
