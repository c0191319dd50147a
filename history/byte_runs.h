// A small run-length code for picture bytes: runs of one byte value become a
// count and the byte, everything else is copied as it is. It is what the
// undo history stores (the difference of two states is mostly zero bytes)
// and what the recovery file holds (pictures are mostly flat areas).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pela::history {

// Appends the code of `bytes` to `out`.
void encode_runs(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

// Decodes `code` into `out`, which must be exactly as long as the decoded
// bytes; false when the code is broken or does not fill `out` exactly.
bool decode_runs(std::span<const std::uint8_t> code, std::span<std::uint8_t> out);

// Decodes `code` and XORs it into `target` (a difference applied in place);
// false when broken or not exactly as long as `target`.
bool xor_runs(std::span<const std::uint8_t> code, std::span<std::uint8_t> target);

}  // namespace pela::history
