/*
 * Turns a recovery record into bytes and back. The encoder builds the payload behind a blank
 * header, then fills the header in last, since payload length and checksum are known only then.
 * The decoder goes from cheap to costly: magic, version, length and checksum must all pass before
 * a payload field is read. Both sides spell out the same field order and widths by hand, so a
 * change to one needs the same change in the other.
 */
#include "history/recovery_file.h"

#include <array>
#include <cstring>

#include "history/byte_runs.h"

namespace pela::history {

namespace {

constexpr char kMagic[8] = {'P', 'E', 'L', 'A', '-', 'R', 'C', 'V'};
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 4;  // magic, version, payload length, CRC

constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Bits leave at the low end, so the polynomial is in its bit-reversed form, matching the
        // right shifts in crc32.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto kCrcTable = make_crc_table();

// Appends the low `bytes` bytes of value, lowest first: 0x1234 in 2 bytes becomes 34 12.
void put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    bool ok = true;
    std::uint64_t get(int count) {
        // `at` never passes the end, so the subtraction cannot wrap. A failed read leaves `at`
        // where it was and clears `ok` for good, which lets callers read several fields and test
        // once.
        if (bytes.size() - at < static_cast<std::size_t>(count)) {
            ok = false;
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) value |= std::uint64_t{bytes[at++]} << (8 * i);
        return value;
    }
    std::span<const std::uint8_t> take(std::size_t count) {
        if (bytes.size() - at < count) {
            ok = false;
            return {};
        }
        const auto part = bytes.subspan(at, count);
        at += count;
        return part;
    }
};

}  // namespace

// An empty span gives 0, as the final XOR undoes the starting value.
std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t byte : bytes) c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> encode_recovery(const RecoveryRecord& record) {
    std::vector<std::uint8_t> out(kHeaderBytes);
    out.reserve(kHeaderBytes + 64 + record.file_dir.size() + record.state.size() / 8);
    put(out, static_cast<std::uint64_t>(record.kept_at), 8);
    put(out, record.pid, 4);
    put(out, static_cast<std::uint16_t>(record.tool), 2);
    put(out, record.file_dir.size(), 2);
    out.insert(out.end(), record.file_dir.begin(), record.file_dir.end());
    put(out, record.state.size(), 4);
    const std::size_t code_length_at = out.size();
    // Holds the place of the coded length, unknown until encode_runs has appended its output. It
    // is patched by index, because appending may move the buffer.
    put(out, 0, 4);
    const std::size_t code_at = out.size();
    encode_runs(record.state, out);
    const std::size_t code_length = out.size() - code_at;
    for (int i = 0; i < 4; ++i)
        out[code_length_at + i] = static_cast<std::uint8_t>(code_length >> (8 * i));

    std::vector<std::uint8_t> header;
    header.insert(header.end(), kMagic, kMagic + 8);
    put(header, kRecoveryVersion, 4);
    put(header, out.size() - kHeaderBytes, 4);
    put(header, crc32(std::span(out).subspan(kHeaderBytes)), 4);
    std::memcpy(out.data(), header.data(), kHeaderBytes);
    return out;
}

RecoveryRead decode_recovery(std::span<const std::uint8_t> bytes, std::size_t state_bytes) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 8) != 0)
        return {std::nullopt, "not a recovery file"};
    Reader header{bytes, 8};
    const auto version = header.get(4);
    const auto payload_length = header.get(4);
    const auto crc = static_cast<std::uint32_t>(header.get(4));
    // Tested before the version: a file cut inside that field reads as version 0 and would be
    // blamed on another version.
    if (!header.ok) return {std::nullopt, "cut short"};
    if (version != kRecoveryVersion) return {std::nullopt, "of another version"};
    if (bytes.size() - kHeaderBytes != payload_length)
        return {std::nullopt,
                bytes.size() - kHeaderBytes < payload_length ? "cut short" : "too long"};
    const auto payload = bytes.subspan(kHeaderBytes);
    if (crc32(payload) != crc) return {std::nullopt, "damaged (checksum)"};

    Reader in{payload};
    RecoveryRecord record;
    record.kept_at = static_cast<std::int64_t>(in.get(8));
    record.pid = static_cast<std::uint32_t>(in.get(4));
    // Goes back through 16 bits to restore the sign: -1 is stored as FF FF, read as 65535 and
    // becomes -1 again.
    record.tool = static_cast<std::int16_t>(in.get(2));
    const auto dir = in.take(in.get(2));
    record.file_dir.assign(dir.begin(), dir.end());
    const auto raw_length = in.get(4);
    const auto code = in.take(in.get(4));
    // Leftover payload bytes are refused too. The stored state length must equal the caller's, so
    // the file never decides how much is allocated below.
    if (!in.ok || in.at != payload.size() || raw_length != state_bytes)
        return {std::nullopt, "damaged (layout)"};
    record.state.resize(state_bytes);
    if (!decode_runs(code, record.state)) return {std::nullopt, "damaged (picture)"};
    return {std::move(record), {}};
}

}  // namespace pela::history
