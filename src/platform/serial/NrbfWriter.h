#pragma once
// Writes a document as an MS-NRBF stream in the layout that .NET's own binary formatter uses: the
// root first, then every object in the order it was first referred to; strings and value-type
// instances (negative ids) inline where they are first used; one metadata record per class, reused
// for its later instances.
#include <cstdint>
#include <vector>

#include "platform/serial/NrbfDocument.h"

namespace platform::nrbf {

// Throws NrbfError when the document refers to an object it does not hold.
std::vector<uint8_t> Write(const Document& document);

}  // namespace platform::nrbf
