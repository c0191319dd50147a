// The recovery file: what a run keeps on disk so that a picture survives a
// crash, a kill or a logout. One state as the undo history holds it (run-
// length coded), plus the file directory and the current tool, behind a
// header with a version and a CRC-32 of everything after it, so that a
// broken or cut file is refused whole, never loaded half. Pure: bytes in,
// bytes out; little-endian throughout.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pela::history {

inline constexpr std::uint32_t kRecoveryVersion = 1;

struct RecoveryRecord {
    std::int64_t kept_at = 0;  // when it was written, seconds since 1970 (UTC)
    std::uint32_t pid = 0;     // the process that wrote it
    std::int16_t tool = 0;
    std::string file_dir;
    std::vector<std::uint8_t> state;  // the whole state, uncoded
};

std::vector<std::uint8_t> encode_recovery(const RecoveryRecord& record);

struct RecoveryRead {
    std::optional<RecoveryRecord> record;
    std::string problem;  // why it was refused, in a few words, when no record
};

// Reads a file's bytes; refuses anything but a whole, unchanged file of this
// version whose state is `state_bytes` long.
RecoveryRead decode_recovery(std::span<const std::uint8_t> bytes, std::size_t state_bytes);

std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace pela::history
