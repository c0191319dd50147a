// The protect flags: one per colour, 1 when pixels of that colour are never
// overwritten by drawing.
#pragma once

#include <array>
#include <cstdint>

namespace pela {

using ProtectFlags = std::array<std::int16_t, 16>;

// The flags drawing honours now (the editor's own).
const ProtectFlags& protect_flags();

}  // namespace pela
