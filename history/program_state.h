// The layout of one state of the program as the history and the recovery
// file keep it: page 0's four planes (B, R, G, I, 32,000 bytes each), the
// ten palette groups (R, G, B levels of sixteen colours, one byte a level)
// and the chosen group.
#pragma once

#include <cstddef>

namespace pela::history {

inline constexpr std::size_t kStatePlaneBytes = 4 * 32000;
inline constexpr std::size_t kStatePaletteBytes = 10 * 3 * 16;
inline constexpr std::size_t kStatePaletteAt = kStatePlaneBytes;
inline constexpr std::size_t kStateGroupAt = kStatePaletteAt + kStatePaletteBytes;
inline constexpr std::size_t kStateBytes = kStateGroupAt + 1;

}  // namespace pela::history
