#pragma once
// The player's local progress record and its records of skills, boosters and owned sabers. Field
// order is the member order of the stored file "/save.bin".
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial/NrbfDocument.h"

struct Skill {
    std::optional<std::string> name;
    std::optional<std::string> description;  // a localisation key
    int32_t count = 0;                       // charges owned
    int32_t cost = 0;                        // price in coins
    bool operator==(const Skill&) const = default;
};

struct Booster {
    std::optional<std::string> name;
    std::optional<std::string> description;
    int32_t count = 0;
    int32_t cost = 0;
    bool operator==(const Booster&) const = default;
};

struct Saber {
    int32_t id = 0;  // the saber's number in the item database
    bool isBought = false;
    bool operator==(const Saber&) const = default;
};

class Prefs {
public:
    Prefs();

    bool hasAchiv_Blinked = false;
    bool hasAchiv_Uff = false;
    bool hasAchiv_NewMapNewLife = false;
    bool hasAchiv_ThatsMy = false;
    bool hasAchiv_Hardcore = false;
    bool hasAchiv_ShoppingSpree = false;
    bool hasAchiv_MadeInChina = false;
    bool hasAchiv_Terrible = false;
    bool postProcessing = true;
    bool bloom = true;
    int32_t bloomQuality = 2;
    int32_t bloomPower = 1;
    bool sliceSound = true;
    float sliceSoundVolume = 0.5f;
    bool sliceEffect = true;
    bool menuMusic = true;
    int32_t trackTextSide = 0;
    int32_t sortTracks = 2;
    int32_t sortUsers = 0;
    bool enableFingerPause = true;
    int32_t vibrationTime = 50;
    float musicSpeed = 1.0f;
    float cubeSpeed = 1.0f;
    bool noArrows = false;
    bool noLines = false;
    int32_t selectedMapId = 0;
    bool mapUnlocked0 = false;
    bool mapUnlocked1 = false;
    bool mapUnlocked2 = false;
    bool mapUnlocked3 = false;
    int32_t coins = 0;
    std::map<std::string, int32_t> _records;
    std::map<std::string, int32_t> _states;
    bool showLeaderboardTip = true;
    platform::nrbf::DateTime prevPlay;  // the minimum date
    int32_t daysPlayed = 0;
    int32_t lastPollId = 0;
    std::optional<std::string> lastPollAnswer;
    bool shopTutorial = false;
    int32_t skillSelected = 0;
    std::vector<Skill> skills;
    int32_t selectedBooster = 0;
    std::vector<Booster> boosters;
    int32_t selectedSaber = 0;
    int32_t selectedLeftSaberId = 0;
    int32_t selectedRightSaberId = 0;
    std::vector<bool> boughtSabers{true, false, false, false, false, false, false};
    std::vector<Saber> sabers;
    float colorPower = 2.0f;
    int32_t selectedSaberEffect = 0;
    std::vector<bool> boughtSaberEffects{true, false, false};
    std::vector<int32_t> saberEffectsCosts{0, 200000, 15999};
    bool showedEditorAvailableWindow = false;

    int32_t GetRateState(const std::string& trackname) const;
    void SetRateState(const std::string& trackname, int32_t value);
    [[deprecated("no longer filled")]] int32_t GetRecord(const std::string& trackname) const;

    bool operator==(const Prefs&) const = default;
};

namespace maps::prefs_file {

// The library that the game's record classes belong to in stored files.
inline constexpr const char* kGameLibrary = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// The record as the object graph of the stored file.
platform::nrbf::Document ToDocument(const Prefs& prefs);

// The stored record merged over a default one: members that are missing, null or of another type
// keep their defaults (a warning names each of the last kind); arrays take the default length;
// `_records` always starts empty. Throws NrbfError when the root is not a `Prefs` record.
Prefs FromDocument(const platform::nrbf::Document& document);

}  // namespace maps::prefs_file
