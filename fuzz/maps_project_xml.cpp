// link: korvane_maps
// Project files from outside: any bytes either fail with XmlError or give a project that writes
// and reads back to the same file text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "maps/Project.h"
#include "platform/serial/Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Project project;
    try {
        project = ReadProjectXml(text);
    } catch (const platform::xml::XmlError&) {
        return 0;
    }
    std::string written = WriteProjectXml(project);
    Project again = ReadProjectXml(written);
    if (WriteProjectXml(again) != written) std::abort();
    if (again.IsLegacy()) ProjectUpgrader::UpgradeToDifficulty(again);
    return 0;
}
