// link: korvane_maps
// Any byte string as a stored prefs file: the reader either gives a document or refuses it with
// NrbfError, and never allocates without bound; a document it gives converts to a record.
#include <cstddef>
#include <cstdint>

#include "maps/Prefs.h"
#include "platform/serial/NrbfReader.h"
#include "platform/serial/NrbfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    try {
        platform::nrbf::Document doc = platform::nrbf::Read({data, size});
        std::vector<uint8_t> again = platform::nrbf::Write(doc);
        platform::nrbf::Read(again);
        Prefs prefs = maps::prefs_file::FromDocument(doc);
        (void)prefs;
    } catch (const platform::nrbf::NrbfError&) {}
    return 0;
}
