#pragma once
// The player's options, in five groups. Each group lists its options in declaration order with their
// descriptors (display name, description, range, the switch that enables them, hint pictures); the
// settings screen is generated from these lists and the file "/data/settings.json" follows them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

enum class Preset { Low = 0, Middle = 1, High = 2, Ultra = 3 };
enum class GlowQuality { High = 0, Low = 1, Disabled = 2 };
enum class GlowPower { High = 0, Middle = 1, Low = 2 };
enum class TracknameTextPosition { Top = 0, Bottom = 1, BottomReverse = 2 };
enum class SettingsUIItemType { Dropdown = 0, Slider = 1, Group = 2, Toggle = 3 };

struct OptionAttribute {
    std::string DisplayName;
    std::optional<std::string> Description;
};

struct RangeAttribute {
    float MinValue = 0;
    float MaxValue = 0;
    // Logs "Clamp {0} with min {1} and max {2} = {3}".
    float Clamp(float value) const;
};

struct EnabledAttribute {
    std::string BaseName;  // a bool option of the same group
};

struct MediaAttribute {
    std::vector<std::string> Images;
};

class SettingsGroupModel;

// The value of one option; enumerations travel as their numbers.
using SettingValue = std::variant<bool, int32_t, float>;

enum class PropertyType { Bool, Int32, Float, Enum, Group };

struct PropertyInfo {
    std::string Name;
    PropertyType Type = PropertyType::Bool;
    std::vector<std::string> EnumNames;  // enumerations: names in value order
    bool CanWrite = true;
    std::optional<OptionAttribute> Option;
    std::optional<RangeAttribute> Range;
    std::optional<EnabledAttribute> Enabled;
    std::optional<MediaAttribute> Media;
    std::function<SettingValue(const SettingsGroupModel&)> GetValue;
    std::function<void(SettingsGroupModel&, const SettingValue&)> SetValue;  // empty when read-only
    SettingValue DefaultValue;
};

class SettingsGroupModel {
public:
    virtual ~SettingsGroupModel() = default;
    // The group's options in declaration order.
    virtual const std::vector<PropertyInfo>& Properties() const = 0;
    const PropertyInfo* Find(std::string_view name) const;
};

class SettingsGraphicsModel : public SettingsGroupModel {
public:
    ::Preset Presets() const { return presets; }
    // A new preset sets glow and blur; setting the current one changes nothing.
    void Presets(::Preset value);
    ::GlowQuality GlowQuality = ::GlowQuality::High;
    bool IsGlowEnabled() const { return GlowQuality != ::GlowQuality::Disabled; }
    ::GlowPower GlowPower = ::GlowPower::Middle;
    ::TracknameTextPosition TracknameTextPosition = ::TracknameTextPosition::Top;
    bool IsBlurEnabled = false;

    const std::vector<PropertyInfo>& Properties() const override;

private:
    void OnPresetChanged();
    ::Preset presets = ::Preset::High;
};

class SettingsSoundModel : public SettingsGroupModel {
public:
    bool MenuMusicEnabled = true;
    int32_t MenuMusicVolume = 30;
    bool SliceEffectEnabled = true;
    int32_t SliceEffectVolume = 70;
    const std::vector<PropertyInfo>& Properties() const override;
};

class SettingsGameplayModel : public SettingsGroupModel {
public:
    bool FingerPauseEnabled = true;
    bool ShowGrade = true;
    int32_t FOV = 60;
    int32_t CameraAngle = 0;
    float CameraHeight = 2;
    float CameraOffset = 0;
    float SecondCubeHeight = 4.6f;
    float RoadsDistance = 2.5f;
    bool TextMeshOverlay = false;
    bool HideMissedText = false;
    float CubesSuncOffset = 2.5f;
    float MusicOffset = 0;
    bool HideSabers = false;
    const std::vector<PropertyInfo>& Properties() const override;
};

class SettingsMenuModel : public SettingsGroupModel {
public:
    bool TwoColumnList = true;
    // The folder the own music scan walks; empty for the platform's music folder. Not one of the
    // listed options (the settings screen shows bools and numbers): the file keeps it as the text
    // member "MusicFolder" of "Menu" when it is set.
    std::string MusicFolder;
    std::string ScanRoot() const { return MusicFolder.empty() ? DefaultMusicFolder() : MusicFolder; }
    // The phone's shared storage; on the desktop the user's music folder (XDG_MUSIC_DIR from the
    // user-dirs file, else ~/Music).
    static std::string DefaultMusicFolder();
    const std::vector<PropertyInfo>& Properties() const override;
};

class SettingsDevModel : public SettingsGroupModel {
public:
    bool ConsoleEnabled = false;
    bool ShowFpsEnabled = false;
    const std::vector<PropertyInfo>& Properties() const override;
};

class SettingsModel {
public:
    SettingsGraphicsModel Graphics;
    SettingsSoundModel Sound;
    SettingsGameplayModel Gameplay;
    SettingsMenuModel Menu;
    SettingsDevModel Dev;

    struct GroupInfo {
        std::string Name;
        OptionAttribute Option;
        SettingsGroupModel& (*Get)(SettingsModel&);
    };
    // The five groups in declaration order.
    static const std::vector<GroupInfo>& Groups();
};

// Item value records, made for the settings screen.
struct SettingsUIItemModel {
    virtual ~SettingsUIItemModel() = default;
    std::string NameWithoutLocalization;
    std::string NameInFile;
    std::string Description;
    std::optional<std::vector<std::string>> Media;
    SettingsUIItemType Type = SettingsUIItemType::Toggle;
    bool Enabled = true;
    const ::PropertyInfo* PropertyInfo = nullptr;
    SettingsGroupModel* PropertyTarget = nullptr;
};

struct SettingsDropdownValue : SettingsUIItemModel {
    int32_t currentValueIndex = 0;
    std::vector<std::string> values;
};

struct SettingsSliderValue : SettingsUIItemModel {
    float minValue = 0;
    float maxValue = 0;
    float currentValue = 0;
};

struct SettingsToggleValue : SettingsUIItemModel {
    bool isOn = false;
};

struct SettingsGroupValue : SettingsUIItemModel {};
