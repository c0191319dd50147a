/*
 * Packs bytes into a string of run and copy tokens and unpacks them again. The encoder walks the
 * input run by run, letting short runs pile up in a pending copy that is written out when a long
 * run or the end arrives. One decoding loop serves both ways of unpacking: it parses and checks
 * each token, then hands it to a small object that either stores the bytes or XORs them in.
 */
#include "history/byte_runs.h"

#include <cstring>

namespace pela::history {

namespace {

// A token starts with a count written 7 bits a byte, low bits first. Its
// lowest bit tells the kind: 1 a run of (count >> 1) + kMinRun copies of the
// one byte that follows, 0 a copy of (count >> 1) + 1 bytes that follow.
constexpr std::size_t kMinRun = 4;

// The high bit marks that more bytes follow: 300 becomes 0xAC, 0x02.
void put_count(std::size_t value, std::vector<std::uint8_t>& out) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

bool get_count(std::span<const std::uint8_t> code, std::size_t& at, std::size_t& value) {
    value = 0;
    // Five bytes of 7 bits are the limit; a count that still continues after them is refused as
    // broken.
    for (int shift = 0; shift < 35; shift += 7) {
        if (at >= code.size()) return false;
        const std::uint8_t byte = code[at++];
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

void put_copy(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to,
              std::vector<std::uint8_t>& out) {
    if (to == from) return;
    // Empty copies are never written, so the length is stored less one: 3 bytes give (3 - 1) << 1
    // = 4.
    put_count((to - from - 1) << 1, out);
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// Where the run of bytes equal to bytes[i] ends; long runs of one value
// (zeros above all) are passed over eight bytes at a time.
std::size_t run_end(std::span<const std::uint8_t> bytes, std::size_t i) {
    const std::uint8_t value = bytes[i];
    // The multiplication repeats the value in all eight bytes, so the comparison doesn't depend on
    // byte order. After a mismatch the byte loop finds the exact end.
    std::uint64_t pattern = 0x0101010101010101ULL * value;
    std::size_t j = i + 1;
    while (j + 8 <= bytes.size()) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + j, 8);
        if (word != pattern) break;
        j += 8;
    }
    while (j < bytes.size() && bytes[j] == value) ++j;
    return j;
}

// Each token is checked against both the code left and the room left before it is applied. Since
// done never exceeds size, size - done can't wrap around. Tokens ahead of a broken one have
// already been applied when false is returned.
template <typename Apply>
bool decode_with(std::span<const std::uint8_t> code, std::size_t size, Apply apply) {
    std::size_t at = 0, done = 0;
    while (at < code.size()) {
        std::size_t count = 0;
        if (!get_count(code, at, count)) return false;
        if (count & 1) {
            const std::size_t length = (count >> 1) + kMinRun;
            if (at >= code.size() || length > size - done) return false;
            apply.run(done, length, code[at++]);
            done += length;
        } else {
            const std::size_t length = (count >> 1) + 1;
            if (length > code.size() - at || length > size - done) return false;
            apply.copy(done, code.data() + at, length);
            at += length;
            done += length;
        }
    }
    return done == size;
}

}  // namespace

void encode_runs(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
    std::size_t copy_from = 0, i = 0;
    while (i < bytes.size()) {
        const std::size_t end = run_end(bytes, i);
        // A shorter run stays in the pending copy, as copy_from doesn't move. AAAAAB becomes count
        // 3 and A, for (5 - 4) << 1 | 1, then count 0 and B.
        if (end - i >= kMinRun) {
            put_copy(bytes, copy_from, i, out);
            put_count(((end - i - kMinRun) << 1) | 1, out);
            out.push_back(bytes[i]);
            copy_from = end;
        }
        i = end;
    }
    put_copy(bytes, copy_from, bytes.size(), out);
}

bool decode_runs(std::span<const std::uint8_t> code, std::span<std::uint8_t> out) {
    struct {
        std::span<std::uint8_t> out;
        void run(std::size_t at, std::size_t length, std::uint8_t value) const {
            std::memset(out.data() + at, value, length);
        }
        void copy(std::size_t at, const std::uint8_t* from, std::size_t length) const {
            std::memcpy(out.data() + at, from, length);
        }
    } apply{out};
    return decode_with(code, out.size(), apply);
}

bool xor_runs(std::span<const std::uint8_t> code, std::span<std::uint8_t> target) {
    struct {
        std::span<std::uint8_t> out;
        void run(std::size_t at, std::size_t length, std::uint8_t value) const {
            // XOR with zero changes nothing, so unchanged stretches are passed over whatever their
            // length.
            if (value == 0) return;
            for (std::size_t k = 0; k < length; ++k) out[at + k] ^= value;
        }
        void copy(std::size_t at, const std::uint8_t* from, std::size_t length) const {
            for (std::size_t k = 0; k < length; ++k) out[at + k] ^= from[k];
        }
    } apply{target};
    return decode_with(code, target.size(), apply);
}

}  // namespace pela::history
