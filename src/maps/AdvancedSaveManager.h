#pragma once
// The process-wide owner of the player's progress record, stored in "/save.bin".
#include <string>

#include "maps/Prefs.h"

class AdvancedSaveManager {
public:
    static constexpr const char* kFileName = "/save.bin";
    static constexpr const char* kOlderFileName = "/Prefs.bin";
    // Where an unreadable "/save.bin" is kept aside.
    static constexpr const char* kBadFileName = "/save.bin.bad";

    // The record, loaded at first use.
    static Prefs& prefs();
    static void prefs(Prefs value);

    // Loads with merge over a default record. A file that cannot be read as a prefs record is moved
    // to "/save.bin.bad" with an error line, and the game goes on from a default record.
    static void Load();
    // Writes the whole record; write errors (platform::files::FileError) reach the caller and the
    // old file stays whole.
    static void Save();

    static std::string FilePath();
    static void ResetForTests();
};
