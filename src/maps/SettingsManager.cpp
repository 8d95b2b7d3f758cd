/*
 * Keeps one settings record in memory, fills it from a JSON file on first use and writes it back
 * whole on each successful save. The property lists of the groups drive the work: reading,
 * writing, range correction and the items of the settings screen all walk them instead of naming
 * options. Next to the record stands a file state, set while loading, which tells the next save
 * whether it may write at once, must first read the file again and merge, or must move a damaged
 * file aside. Trouble with a single value costs that option alone, while a text that is not a
 * settings object costs the whole load.
 */
#include "maps/SettingsManager.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "platform/files/Files.h"
#include "platform/serial/Json.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/AsciiCase.h"

namespace InGame::Settings {
namespace {

using platform::json::Json;
using platform::json::JsonError;

// Empty until a load, a reset or the setter fills it; Settings() takes an empty holder as the sign
// to load.
std::optional<SettingsModel>& Held() {
    static std::optional<SettingsModel> model;
    return model;
}

// What the load found wrong with the file, which decides how the next save treats it.
enum class FileState {
    // Also the state when there is no file yet.
    Fine,
    Unread,   // it could not be read: nothing is written over it until it reads again
    Damaged,  // it holds no settings: the next save moves it aside first
};

FileState& StateOfFile() {
    static FileState state = FileState::Fine;
    return state;
}

// The options set in `changed` that differ from a fresh record, set in `target` too, in order.
void ApplyChanges(const SettingsModel& changed, SettingsModel& target) {
    // After a failed read the memory started from the defaults, so a difference from a fresh
    // record marks a change made since then.
    SettingsModel fresh;
    // The cast is needed because Get takes a mutable model; nothing is written through it.
    auto& from = const_cast<SettingsModel&>(changed);
    for (const auto& info : SettingsModel::Groups()) {
        const SettingsGroupModel& now = info.Get(from);
        const SettingsGroupModel& before = info.Get(fresh);
        SettingsGroupModel& into = info.Get(target);
        for (const auto& option : now.Properties())
            if (option.CanWrite && option.GetValue(now) != option.GetValue(before))
                option.SetValue(into, option.GetValue(now));
    }
}

// Whatever is neither bool nor integer is taken as a float, so a further alternative in
// SettingValue needs its own line here or std::get throws.
Json ValueJson(const SettingValue& value) {
    if (const bool* b = std::get_if<bool>(&value)) return *b;
    if (const int32_t* i = std::get_if<int32_t>(&value)) return *i;
    // Floats go into the file in their shortest form ("4.6", not the double nearest to the float).
    return platform::json::FloatJson(std::get<float>(value));
}

// The member names of the file are matched as .NET's JSON reader matches them: an exact name first,
// otherwise ignoring case.
template <typename T>
const T* FindByName(const std::vector<T>& items, std::string_view name, std::string T::*field) {
    // The first match that ignores case is only remembered, because an exact one may still follow:
    // with the items "volume" and "Volume", the name "Volume" finds the second.
    const T* folded = nullptr;
    for (const auto& item : items) {
        const std::string& candidate = item.*field;
        if (candidate == name) return &item;
        if (!folded && platform::text::EqualsIgnoringCase(candidate, name)) folded = &item;
    }
    return folded;
}

// One option from the file; a value of another type keeps the option as it is, an enumeration
// number outside the enumeration gives the option's default.
void ReadOption(const PropertyInfo& option, SettingsGroupModel& group, const Json& value, const std::string& where) {
    // A null counts as not given: the option stays as it is, without a warning.
    if (value.is_null()) return;
    // Logs instead of throwing, so that one bad value does not lose the rest of the file.
    auto mismatch = [&] {
        engine::Log::Warning("settings", "Settings: " + where + " has a value of the wrong type (" + value.dump() +
                                             "); it keeps its current value");
    };
    switch (option.Type) {
        case PropertyType::Bool:
            if (!value.is_boolean()) return mismatch();
            option.SetValue(group, value.get<bool>());
            return;
        case PropertyType::Float:
            // Whole numbers pass too: 1 in the file is read as 1.0.
            if (!value.is_number()) return mismatch();
            option.SetValue(group, static_cast<float>(value.get<double>()));
            return;
        case PropertyType::Int32:
        case PropertyType::Enum: {
            int64_t number = 0;
            // The error is caught here because, left to rise, it would make Load treat the whole
            // file as damaged.
            try {
                number = platform::json::AsInt64(value, where);
            } catch (const JsonError&) {
                return mismatch();
            }
            // Checked while the number still has 64 bits; after the cast 4294967296 would look
            // like a valid 0.
            if (number < INT32_MIN || number > INT32_MAX) return mismatch();
            // Enumerations are stored as an index into EnumNames: with three names 0 to 2 are
            // accepted, and 3 takes the default.
            if (option.Type == PropertyType::Enum &&
                (number < 0 || number >= static_cast<int64_t>(option.EnumNames.size()))) {
                engine::Log::Warning("settings", "Settings: " + where + " has the unknown value " +
                                                     std::to_string(number) + "; it takes its default");
                option.SetValue(group, option.DefaultValue);
                return;
            }
            option.SetValue(group, static_cast<int32_t>(number));
            return;
        }
        case PropertyType::Group:
            return;
    }
}

// Brings the value types to one form for clamping and sliders. Integers beyond 16777216 may lose
// their last digits on the way.
float AsFloat(const SettingValue& value) {
    if (const int32_t* i = std::get_if<int32_t>(&value)) return static_cast<float>(*i);
    if (const float* f = std::get_if<float>(&value)) return *f;
    return std::get<bool>(value) ? 1.0f : 0.0f;
}

}  // namespace

namespace {
// Shared by ToJson and FromJson, so that the name written is the one looked for.
constexpr const char* kMusicFolder = "MusicFolder";
}  // namespace

std::string SettingsManager::SettingsFilePath() {
    return engine::Application::persistentDataPath() + "/data/settings.json";
}

std::string SettingsManager::ToJson(const SettingsModel& model) {
    Json root = Json::object();
    auto& mutableModel = const_cast<SettingsModel&>(model);
    for (const auto& info : SettingsModel::Groups()) {
        const SettingsGroupModel& group = info.Get(mutableModel);
        Json members = Json::object();
        // Options that cannot be written are put into the file as well, though FromJson passes
        // over them.
        for (const auto& option : group.Properties()) members[option.Name] = ValueJson(option.GetValue(group));
        // The own-music scan root is a text, not one of the screen's options; it is kept only when set.
        if (&group == &model.Menu && !model.Menu.MusicFolder.empty()) members[kMusicFolder] = model.Menu.MusicFolder;
        root[info.Name] = std::move(members);
    }
    // With the replace handler, bytes that are not valid UTF-8, as a folder name may hold, become
    // replacement characters; the default handler would throw and stop the save.
    return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Throws JsonError when the text as a whole is no settings object. Values are not clamped here, so
// a caller that keeps the result runs ValidateAndCorrect on it afterwards.
SettingsModel SettingsManager::FromJson(std::string_view text) {
    Json root = platform::json::Parse(text);
    if (root.is_null()) throw JsonError("the file holds no settings (null)");
    if (!root.is_object()) throw JsonError("the file holds a " + std::string(root.type_name()) + ", not settings");
    // Starting from the defaults means that groups and options absent from the file need no
    // handling.
    SettingsModel model;
    // Members apply in the file's order, so options written after "Presets" win over the preset.
    for (const auto& [name, value] : root.items()) {
        const auto* info = FindByName(SettingsModel::Groups(), name, &SettingsModel::GroupInfo::Name);
        // An unknown group is skipped silently, and since ToJson writes known groups only, the
        // next save drops it from the file.
        if (!info || value.is_null()) continue;
        if (!value.is_object()) {
            engine::Log::Warning("settings",
                                 "Settings: the group " + name + " is not an object; it keeps its defaults");
            continue;
        }
        SettingsGroupModel& group = info->Get(model);
        for (const auto& [optionName, optionValue] : value.items()) {
            // Handled before the lookup below, since the folder is not among the group's
            // properties and would be passed over as unknown.
            if (&group == &model.Menu && platform::text::EqualsIgnoringCase(optionName, kMusicFolder)) {
                if (optionValue.is_string())
                    model.Menu.MusicFolder = optionValue.get<std::string>();
                else if (!optionValue.is_null())
                    engine::Log::Warning("settings",
                                         "Settings: Menu.MusicFolder is not a text; the default folder is used");
                continue;
            }
            const PropertyInfo* option = FindByName(group.Properties(), optionName, &PropertyInfo::Name);
            if (!option || !option->CanWrite) continue;
            ReadOption(*option, group, optionValue, info->Name + "." + option->Name);
        }
    }
    return model;
}

// Always leaves a record in memory, whatever happens to the file, and never writes to it. A call
// discards changes that were not saved.
void SettingsManager::Load() {
    const std::string path = SettingsFilePath();
    std::optional<std::string> text;
    try {
        text = platform::files::ReadAll(path);
    } catch (const platform::files::FileError& e) {
        engine::Log::Error("settings", std::string("Settings file cannot be read: ") + e.what() +
                                           "; the defaults are used, and nothing is written over the file");
        Held() = SettingsModel{};
        StateOfFile() = FileState::Unread;
        return;
    }
    // Clears what an earlier load may have found, now that the file could be read.
    StateOfFile() = FileState::Fine;
    // No text and no error means there is no file to protect: the defaults are held and the next
    // save may write at once.
    if (!text) {
        Held() = SettingsModel{};
        return;
    }
    try {
        // If FromJson throws, the assignment does not take place; the handler then sets the
        // defaults.
        Held() = FromJson(*text);
    } catch (const JsonError& e) {
        engine::Log::Error("settings", "Settings file " + path + " gives no settings (" + e.what() +
                                           "); the defaults are used and the file is kept until the next change");
        Held() = SettingsModel{};
        StateOfFile() = FileState::Damaged;
        return;
    }
    ValidateAndCorrect();
}

// The reference points into the holder, so changes made through it are seen everywhere at once but
// reach the file only with Save. ResetForTests ends its validity.
SettingsModel& SettingsManager::Settings() {
    if (!Held()) Load();
    return *Held();
}

void SettingsManager::Settings(SettingsModel value) {
    Held() = std::move(value);
    Save();
}

void SettingsManager::Save() {
    const std::string path = SettingsFilePath();
    // This call comes before the state is looked at because it may run Load, which sets that
    // state.
    SettingsModel& model = Settings();
    // Each save in this state tries the file again; as long as it stays unreadable, the changes
    // live in memory only.
    if (StateOfFile() == FileState::Unread) {
        std::optional<std::string> text;
        try {
            text = platform::files::ReadAll(path);
        } catch (const platform::files::FileError& e) {
            engine::Log::Warning("settings", std::string("Settings are kept in memory only: ") + e.what() +
                                                 ", and nothing is written over the file");
            return;
        }
        // Readable again: its options, with the ones changed since on top.
        StateOfFile() = FileState::Fine;
        // Without a text the file has gone in the meantime, and the record in memory is written as
        // it stands.
        if (text) {
            try {
                SettingsModel stored = FromJson(*text);
                // The merge must come before the holder is assigned, because model refers to the
                // record inside it and would then show the stored values.
                ApplyChanges(model, stored);
                Held() = std::move(stored);
                ValidateAndCorrect();
            } catch (const JsonError&) {
                // The record in memory is still untouched here, and the block below moves the file
                // aside within the same save.
                StateOfFile() = FileState::Damaged;
            }
        }
    }
    // A damaged file that has been deleted since the load needs no moving.
    if (StateOfFile() == FileState::Damaged && platform::files::Exists(path)) {
        std::string aside;
        try {
            aside = platform::files::MoveAside(path);
        } catch (const platform::files::FileError& e) {
            engine::Log::Error(
                "settings",
                std::string("Settings are not saved: the damaged file cannot be moved aside (") + e.what() + ")");
            // The state stays Damaged, so the next save tries the move again before it writes
            // anything.
            return;
        }
        engine::Log::Warning("settings", "The damaged settings file is kept as " + aside);
    }
    StateOfFile() = FileState::Fine;
    // Reads the holder anew, as the merge above may have replaced its contents.
    platform::files::WriteAtomically(path, ToJson(*Held()), platform::files::Flush::BySystem);
}

// Goes back to the defaults without writing them: the file appears again with the next save. The
// result of the removal is not checked, so a missing file does no harm.
void SettingsManager::Reset() {
    std::remove(SettingsFilePath().c_str());
    Held() = SettingsModel{};
    StateOfFile() = FileState::Fine;
}

// The holder must be filled already, since it is dereferenced without a load.
void SettingsManager::ValidateAndCorrect() {
    SettingsModel& model = *Held();
    for (const auto& info : SettingsModel::Groups()) {
        SettingsGroupModel& group = info.Get(model);
        for (const auto& option : group.Properties())
            if (option.Range && option.CanWrite) CorrectRanges(option, group);
    }
}

void SettingsManager::CorrectRanges(const PropertyInfo& option, SettingsGroupModel& group) {
    // Needs an option with a range. With a range of 0 to 10, a stored 12 becomes 12.0, is clamped
    // to 10.0 and goes back as the integer 10; a limit of 2.5 would give an integer option 2.
    float clamped = option.Range->Clamp(AsFloat(option.GetValue(group)));
    if (option.Type == PropertyType::Int32) {
        // .NET's conversion of a float to an integer rounds half to even, as lrint does.
        option.SetValue(group, static_cast<int32_t>(std::lrint(clamped)));
    } else if (option.Type == PropertyType::Float) {
        option.SetValue(group, clamped);
    }
}

SettingsUIItemType SettingsManager::GetItemType(PropertyType type) {
    switch (type) {
        case PropertyType::Enum:
            return SettingsUIItemType::Dropdown;
        case PropertyType::Int32:
        case PropertyType::Float:
            return SettingsUIItemType::Slider;
        case PropertyType::Group:
            return SettingsUIItemType::Group;
        case PropertyType::Bool:
            return SettingsUIItemType::Toggle;
    }
    // Reached only by a number outside the enumeration, as each of its types returns above.
    throw std::logic_error("Unknown setting property type");
}

// The item type must suit the option: a dropdown reads an integer and a toggle a bool, and
// std::get throws for another type. GetItemType gives the fitting one.
std::unique_ptr<SettingsUIItemModel> SettingsManager::GetSpecificModelForType(const PropertyInfo& option,
                                                                              SettingsGroupModel& group,
                                                                              SettingsUIItemType type) {
    std::unique_ptr<SettingsUIItemModel> item;
    switch (type) {
        case SettingsUIItemType::Dropdown: {
            auto dropdown = std::make_unique<SettingsDropdownValue>();
            dropdown->values = option.EnumNames;
            // The stored number serves directly as the index into the names copied above.
            dropdown->currentValueIndex = std::get<int32_t>(option.GetValue(group));
            item = std::move(dropdown);
            break;
        }
        case SettingsUIItemType::Slider: {
            if (!option.Range) throw std::logic_error("the slider option " + option.Name + " carries no range");
            auto slider = std::make_unique<SettingsSliderValue>();
            slider->minValue = option.Range->MinValue;
            slider->maxValue = option.Range->MaxValue;
            // Integer options are shown as floats too, so a stored 3 appears as 3.0.
            slider->currentValue = AsFloat(option.GetValue(group));
            item = std::move(slider);
            break;
        }
        case SettingsUIItemType::Group:
            item = std::make_unique<SettingsGroupValue>();
            break;
        case SettingsUIItemType::Toggle: {
            auto toggle = std::make_unique<SettingsToggleValue>();
            toggle->isOn = std::get<bool>(option.GetValue(group));
            item = std::move(toggle);
            break;
        }
        default:
            // An unknown item type gives null here, where GetItemType throws for an unknown
            // property type.
            return nullptr;
    }
    item->Type = type;
    // The item keeps plain pointers to the option and its group and owns neither, so both must
    // outlive it.
    item->PropertyInfo = &option;
    item->PropertyTarget = &group;
    return item;
}

// The pointer leads into the option itself and is valid only as long as the option is.
const std::vector<std::string>* SettingsManager::GetMediaOrNull(const PropertyInfo& option) {
    return option.Media ? &option.Media->Images : nullptr;
}

bool SettingsManager::IsPropertyEnabled(const PropertyInfo& option, const std::vector<PropertyInfo>& searched,
                                        const SettingsGroupModel& group) {
    // An option without a condition is always enabled.
    if (!option.Enabled) return true;
    const PropertyInfo* base = nullptr;
    // The search runs to the end, so the last of several properties with the same name would
    // count.
    for (const auto& candidate : searched)
        if (candidate.Name == option.Enabled->BaseName) base = &candidate;
    if (!base) {
        engine::Log::Error("settings", "BasedProp is null: c (" + std::to_string(searched.size()) +
                                           ")=> c.Name == " + option.Enabled->BaseName);
        return false;
    }
    // Checked first because std::get would throw on a base that is not a bool; the option counts
    // as disabled instead.
    if (base->Type != PropertyType::Bool) {
        engine::Log::Error("settings", "SettingsModel has property (" + option.Name +
                                           ") with EnabledAttribute based on non bool value");
        return false;
    }
    // The base is found in the searched list but its value is read from the group, so the two must
    // belong together.
    return std::get<bool>(base->GetValue(group));
}

// Unlike Reset it leaves the file alone; the next call of Settings() reads it again.
void SettingsManager::ResetForTests() {
    Held().reset();
    StateOfFile() = FileState::Fine;
}

namespace {
// Constructing this object at program start is what registers the reset function; no other code
// here refers to it.
const engine::StaticServices::Registration registration("settings", engine::StaticServices::Stage::Game,
                                                        &SettingsManager::ResetForTests);
}  // namespace

}  // namespace InGame::Settings
