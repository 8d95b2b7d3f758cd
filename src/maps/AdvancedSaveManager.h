#pragma once
// The process-wide owner of the player's progress record, stored in "/save.bin".
#include <string>

#include "maps/Prefs.h"

class AdvancedSaveManager {
public:
    static constexpr const char* kFileName = "/save.bin";
    static constexpr const char* kOlderFileName = "/Prefs.bin";

    // The record, loaded at first use; never throws.
    static Prefs& prefs();
    static void prefs(Prefs value);

    // Loads with merge over a default record. A file that is not a prefs record is moved aside to
    // "/save.bin.bad" (or the next free "/save.bin.N.bad") with an error line, and the game goes
    // on from a default record. A file that cannot be read at all stays where it is: the game
    // goes on from a default record in memory and saves nothing over it.
    static void Load();
    // Writes the whole record; write errors (platform::files::FileError) reach the caller and the
    // old file stays whole. Writes nothing, with a warning, while the stored file could not be read.
    static void Save();

    static std::string FilePath();
    static void ResetForTests();
};
