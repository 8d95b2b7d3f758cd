#pragma once
// Reads an MS-NRBF stream into a document. Hostile input gets an NrbfError, never a crash and
// never an allocation beyond the limits: every count is checked against the bytes that remain,
// and runs of nulls (which cost a few bytes for any number of slots) count against `maxSlots`.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/serial/NrbfDocument.h"

namespace platform::nrbf {

struct ReadLimits {
    std::size_t maxSlots = 1u << 20;  // members and array elements over the whole stream
    int maxDepth = 64;                // nesting of inline records
};

Document Read(std::span<const uint8_t> bytes, const ReadLimits& limits = {});

}  // namespace platform::nrbf
