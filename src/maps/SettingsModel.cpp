/*
 * Builds the option tables that let settings be read, written and listed by name without knowing
 * the group classes. Each Properties() fills a static table once, on its first call, and Prop
 * turns a member pointer into a PropertyInfo whose GetValue and SetValue carry the value as a
 * SettingValue. Find looks options up in these tables, and Groups() reaches each group inside a
 * given SettingsModel. The tables are shared by all instances, so the accessors take the group
 * object as an argument. Writing the graphics preset also changes the glow and blur fields.
 */
#include "maps/SettingsModel.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>

#include "engine/core/Log.h"

namespace {

// With no precision given, to_chars writes the shortest text that reads back as the same float, so
// 3.3f is logged as 3.3. It adds no terminator, hence the string is built from the end pointer.
std::string FloatText(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

// The position of a name is the enumerator's number: GlowQuality::Disabled is 2 and finds
// "Disabled" at index 2. Reordering an enum means reordering its list here. A type not tested by
// name gets the trackname positions.
template <typename T>
std::vector<std::string> EnumNames() {
    if constexpr (std::is_same_v<T, Preset>)
        return {"Low", "Middle", "High", "Ultra"};
    else if constexpr (std::is_same_v<T, GlowQuality>)
        return {"High", "Low", "Disabled"};
    else if constexpr (std::is_same_v<T, GlowPower>)
        return {"High", "Middle", "Low"};
    else
        return {"Top", "Bottom", "BottomReverse"};
}

template <typename T>
SettingValue ToValue(T value) {
    if constexpr (std::is_enum_v<T>)
        return static_cast<int32_t>(value);
    else
        return value;
}

// std::get does not convert: a value of another alternative, such as an int32_t given to a float
// option, throws std::bad_variant_access. For enums the number is cast without a range check.
template <typename T>
T FromValue(const SettingValue& value) {
    if constexpr (std::is_enum_v<T>)
        return static_cast<T>(std::get<int32_t>(value));
    else
        return std::get<T>(value);
}

// Enums are tested first because they travel as int32_t yet must be reported as Enum. Whatever is
// not an enum, bool or int32_t counts as Float.
template <typename T>
constexpr PropertyType TypeOf() {
    if constexpr (std::is_enum_v<T>)
        return PropertyType::Enum;
    else if constexpr (std::is_same_v<T, bool>)
        return PropertyType::Bool;
    else if constexpr (std::is_same_v<T, int32_t>)
        return PropertyType::Int32;
    else
        return PropertyType::Float;
}

// Builds one option's entry: its name, type, access and descriptors.
class Prop {
public:
    template <typename G, typename T>
    static Prop Field(const char* name, T G::*field, const char* displayName) {
        Prop p;
        p.info_.Name = name;
        p.info_.Type = TypeOf<T>();
        if constexpr (std::is_enum_v<T>) p.info_.EnumNames = EnumNames<T>();
        // The captured member pointer fits G alone, and the static_cast is unchecked, so the
        // accessors must be given a group of the class whose table holds the entry.
        p.info_.GetValue = [field](const SettingsGroupModel& g) { return ToValue(static_cast<const G&>(g).*field); };
        p.info_.SetValue = [field](SettingsGroupModel& g, const SettingValue& v) {
            static_cast<G&>(g).*field = FromValue<T>(v);
        };
        // The default comes from a freshly built group, so a member's initialiser in the header is
        // the one place to change it.
        p.info_.DefaultValue = ToValue(G{}.*field);
        if (displayName) p.info_.Option = OptionAttribute{displayName, std::nullopt};
        return p;
    }
    // Needs a display name given to Field, since the description is stored inside Option, which
    // stays empty without one.
    Prop& Describe(const char* text) {
        info_.Option->Description = text;
        return *this;
    }
    Prop& Range(float min, float max) {
        info_.Range = RangeAttribute{min, max};
        return *this;
    }
    Prop& EnabledBy(const char* baseName) {
        info_.Enabled = EnabledAttribute{baseName};
        return *this;
    }
    Prop& Media(std::vector<std::string> images) {
        info_.Media = MediaAttribute{std::move(images)};
        return *this;
    }
    // Returns a copy, because the Prop built in a chained call is a temporary that ends with the
    // full expression.
    PropertyInfo info() const { return info_; }

private:
    PropertyInfo info_;
};

}  // namespace

// With the FOV limits 45 and 90, a value of 95 gives 90 and 60 stays 60. std::clamp requires
// MinValue not to exceed MaxValue. Each call logs, even when nothing changes.
float RangeAttribute::Clamp(float value) const {
    float result = std::clamp(value, MinValue, MaxValue);
    engine::Log::Info("settings", "Clamp " + FloatText(value) + " with min " + FloatText(MinValue) + " and max " +
                                      FloatText(MaxValue) + " = " + FloatText(result));
    return result;
}

// The match is exact and case-sensitive. The pointer leads into the group's static table, so it
// stays valid after the group object is gone; an unknown name gives null.
const PropertyInfo* SettingsGroupModel::Find(std::string_view name) const {
    for (const auto& property : Properties())
        if (property.Name == name) return &property;
    return nullptr;
}

void SettingsGraphicsModel::Presets(::Preset value) {
    // Leaving early keeps glow or blur values the player has adjusted by hand when the current
    // preset is chosen again.
    if (value == presets) return;
    presets = value;
    OnPresetChanged();
}

// High and Ultra differ only in blur. The trackname position belongs to no preset, and a number
// outside the four cases leaves glow and blur as they were.
void SettingsGraphicsModel::OnPresetChanged() {
    switch (presets) {
        case ::Preset::Low:
            GlowQuality = ::GlowQuality::Disabled;
            GlowPower = ::GlowPower::Low;
            IsBlurEnabled = false;
            break;
        case ::Preset::Middle:
            GlowQuality = ::GlowQuality::Low;
            GlowPower = ::GlowPower::Middle;
            IsBlurEnabled = false;
            break;
        case ::Preset::High:
            GlowQuality = ::GlowQuality::High;
            GlowPower = ::GlowPower::High;
            IsBlurEnabled = false;
            break;
        case ::Preset::Ultra:
            GlowQuality = ::GlowQuality::High;
            GlowPower = ::GlowPower::High;
            IsBlurEnabled = true;
            break;
    }
}

const std::vector<PropertyInfo>& SettingsGraphicsModel::Properties() const {
    using G = SettingsGraphicsModel;
    static const std::vector<PropertyInfo> properties = [] {
        // Built by hand because the preset is private and must be written through its setter,
        // which also updates glow and blur. It stands first, so a caller applying values in list
        // order sets the preset before the individual glow and blur options, which then overwrite
        // what the preset chose.
        PropertyInfo presets;
        presets.Name = "Presets";
        presets.Type = PropertyType::Enum;
        presets.EnumNames = EnumNames<::Preset>();
        presets.Option = OptionAttribute{"Presets", std::nullopt};
        presets.GetValue = [](const SettingsGroupModel& g) { return ToValue(static_cast<const G&>(g).Presets()); };
        presets.SetValue = [](SettingsGroupModel& g, const SettingValue& v) {
            static_cast<G&>(g).Presets(FromValue<::Preset>(v));
        };
        // Must agree with the initialiser of the private member, which this entry does not read.
        presets.DefaultValue = ToValue(::Preset::High);
        // A computed, read-only entry: it has no Option and its SetValue stays empty, so check
        // CanWrite before writing. It is listed because GlowPower names it as its enabling switch.
        PropertyInfo glowEnabled;
        glowEnabled.Name = "IsGlowEnabled";
        glowEnabled.Type = PropertyType::Bool;
        glowEnabled.CanWrite = false;
        glowEnabled.GetValue = [](const SettingsGroupModel& g) {
            return SettingValue{static_cast<const G&>(g).IsGlowEnabled()};
        };
        glowEnabled.DefaultValue = true;
        return std::vector<PropertyInfo>{
            presets,
            Prop::Field("GlowQuality", &G::GlowQuality, "Glow quality").info(),
            glowEnabled,
            Prop::Field("GlowPower", &G::GlowPower, "Glow power").EnabledBy("IsGlowEnabled").info(),
            Prop::Field("TracknameTextPosition", &G::TracknameTextPosition, "Trackname text position").info(),
            Prop::Field("IsBlurEnabled", &G::IsBlurEnabled, "Enable blur (expensive)").info(),
        };
    }();
    return properties;
}

const std::vector<PropertyInfo>& SettingsSoundModel::Properties() const {
    using G = SettingsSoundModel;
    // The name given to EnabledBy must equal the listed name of a bool option in this same group;
    // nothing here checks the spelling.
    static const std::vector<PropertyInfo> properties{
        Prop::Field("MenuMusicEnabled", &G::MenuMusicEnabled, "Music in menu").info(),
        Prop::Field("MenuMusicVolume", &G::MenuMusicVolume, "Menu music volume")
            .Range(0, 100)
            .EnabledBy("MenuMusicEnabled")
            .info(),
        Prop::Field("SliceEffectEnabled", &G::SliceEffectEnabled, "Cube slice effect").info(),
        Prop::Field("SliceEffectVolume", &G::SliceEffectVolume, "Slice effect volume")
            .Range(0, 100)
            .EnabledBy("SliceEffectEnabled")
            .info(),
    };
    return properties;
}

const std::vector<PropertyInfo>& SettingsGameplayModel::Properties() const {
    using G = SettingsGameplayModel;
    // Ranges are held as floats even for int32_t options such as FOV and CameraAngle. Range only
    // records the limits: SetValue stores what it is given, so clamping is a separate step.
    static const std::vector<PropertyInfo> properties{
        Prop::Field("FingerPauseEnabled", &G::FingerPauseEnabled, "Finger pause")
            .Describe("Finger pause description")
            .info(),
        Prop::Field("ShowGrade", &G::ShowGrade, "Show SS,S,A grades while playing").info(),
        Prop::Field("FOV", &G::FOV, "FOV").Range(45, 90).info(),
        Prop::Field("CameraAngle", &G::CameraAngle, "Camera angle").Range(-4, 20).info(),
        Prop::Field("CameraHeight", &G::CameraHeight, "Camera height").Range(-2, 4).info(),
        Prop::Field("CameraOffset", &G::CameraOffset, "Camera offset").Range(-4, 4).info(),
        Prop::Field("SecondCubeHeight", &G::SecondCubeHeight, "Top cubes height").Range(3.3f, 5.8f).info(),
        Prop::Field("RoadsDistance", &G::RoadsDistance, "Distance between cube roads").Range(2.5f, 4).info(),
        Prop::Field("TextMeshOverlay", &G::TextMeshOverlay, "Are texts (score, %, SS) in game always on top?")
            .Media({"OverlayOn", "OverlayOff"})
            .info(),
        Prop::Field("HideMissedText", &G::HideMissedText, "Hide missed text").info(),
        Prop::Field("CubesSuncOffset", &G::CubesSuncOffset, "Cubes sync offset").Range(-4, 10).info(),
        Prop::Field("MusicOffset", &G::MusicOffset, "Music offset (more - cube spawns earlier)").Range(-1, 1).info(),
        Prop::Field("HideSabers", &G::HideSabers, "Hide sabers").info(),
    };
    return properties;
}

const std::vector<PropertyInfo>& SettingsMenuModel::Properties() const {
    static const std::vector<PropertyInfo> properties{
        Prop::Field("TwoColumnList", &SettingsMenuModel::TwoColumnList, "Two column group list").info(),
    };
    return properties;
}

std::string SettingsMenuModel::DefaultMusicFolder() {
#ifdef __ANDROID__
    return "/storage/emulated/0";
#else
    const char* homeVariable = std::getenv("HOME");
    // An unset and an empty variable are treated alike; without HOME the paths start from the
    // current directory.
    std::string home = homeVariable && *homeVariable ? homeVariable : ".";
    const char* configVariable = std::getenv("XDG_CONFIG_HOME");
    std::string config = configVariable && *configVariable ? configVariable : home + "/.config";
    // Lines of the form XDG_MUSIC_DIR="$HOME/Music" or XDG_MUSIC_DIR="/absolute/path".
    std::ifstream dirs(config + "/user-dirs.dirs");
    // If the file cannot be opened, the loop does not run and the fallback below applies.
    for (std::string line; std::getline(dirs, line);) {
        const std::string key = "XDG_MUSIC_DIR=\"";
        // The size test keeps the opening quote from passing as the closing one: the key has 15
        // characters, so a line needs at least 16.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        // For a 27-character line holding "$HOME/Music" this takes 27 - 15 - 1 = 11 characters;
        // with home "/home/u" the next step gives "/home/u/Music".
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        // A music folder set to the home folder itself means none was chosen.
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        // Relative paths are skipped too, and the first acceptable line wins. "$HOME/" becomes
        // "/home/u" once its slash is trimmed, equals home and is passed over.
        if (!value.empty() && value[0] == '/' && value != home) return value;
    }
    return home + "/Music";
#endif
}

const std::vector<PropertyInfo>& SettingsDevModel::Properties() const {
    static const std::vector<PropertyInfo> properties{
        Prop::Field("ConsoleEnabled", &SettingsDevModel::ConsoleEnabled, "Console").info(),
        Prop::Field("ShowFpsEnabled", &SettingsDevModel::ShowFpsEnabled, "Fps").info(),
    };
    return properties;
}

const std::vector<SettingsModel::GroupInfo>& SettingsModel::Groups() {
    // Name and display name may differ, as with "Dev" and "Dev Tools". The lambdas capture
    // nothing, so they convert to plain function pointers; the reference they return lives as long
    // as the model passed in.
    static const std::vector<GroupInfo> groups{
        {"Graphics", {"Graphics", std::nullopt}, [](SettingsModel& m) -> SettingsGroupModel& { return m.Graphics; }},
        {"Sound", {"Sound", std::nullopt}, [](SettingsModel& m) -> SettingsGroupModel& { return m.Sound; }},
        {"Gameplay", {"Gameplay", std::nullopt}, [](SettingsModel& m) -> SettingsGroupModel& { return m.Gameplay; }},
        {"Menu", {"Menu", std::nullopt}, [](SettingsModel& m) -> SettingsGroupModel& { return m.Menu; }},
        {"Dev", {"Dev Tools", std::nullopt}, [](SettingsModel& m) -> SettingsGroupModel& { return m.Dev; }},
    };
    return groups;
}
