/*
 * Recognises, unpacks and builds the fixed 32-byte header, and works out dimensions for files that
 * carry none. Reading goes front to back through one ByteReader, so the order of the reads is the
 * layout, while writing puts the same fields by index into a zeroed array. The headerless checks
 * have no magic to go by and rest on the file's length agreeing with the expected geometry.
 */
#include "formats/kiss_header.h"

#include <algorithm>

#include "formats/byte_reader.h"

namespace pela {

bool has_kiss_magic(std::span<const std::uint8_t> file) {
    return file.size() >= kKissMagic.size() &&
           std::equal(kKissMagic.begin(), kKissMagic.end(), file.begin());
}

std::optional<KissHeader> read_kiss_header(std::span<const std::uint8_t> file) {
    if (!has_kiss_magic(file) || file.size() < static_cast<std::size_t>(kKissHeaderBytes))
        return std::nullopt;
    ByteReader reader(file);
    reader.skip(kKissMagic.size());
    KissHeader header;
    header.kind = reader.u8();
    header.bits = reader.u8();
    // Two reserved bytes, the four words, sixteen reserved bytes.
    bool clean = reader.u8() == 0;
    // The read stands left of && so that an earlier nonzero byte can't short-circuit it; a skipped
    // read would shift the words that follow by one byte.
    clean = reader.u8() == 0 && clean;
    for (std::uint16_t& word : header.words) word = reader.u16();
    for (int i = 0; i < 16; ++i) clean = reader.u8() == 0 && clean;
    header.reserved_clean = clean;
    return header;
}

std::array<std::uint8_t, kKissHeaderBytes> encode_kiss_header(std::uint8_t kind, std::uint8_t bits,
                                                              std::array<std::uint16_t, 4> words) {
    std::array<std::uint8_t, kKissHeaderBytes> header{};
    std::copy(kKissMagic.begin(), kKissMagic.end(), header.begin());
    header[4] = kind;
    header[5] = bits;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Low byte first: 320, or 0x0140, is stored as 0x40, 0x01.
        header[8 + 2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
        header[9 + 2 * i] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    return header;
}

std::optional<OldCelSize> old_cel_size(std::span<const std::uint8_t> file) {
    ByteReader reader(file);
    const int width = reader.u16();
    const int height = reader.u16();
    if (!reader.ok() || width < 1 || height < 1) return std::nullopt;
    // Two pixels share a byte and an odd width rounds up: 5 pixels take 3 bytes, so a 5 by 2 cel
    // needs a 10-byte file.
    const std::size_t row_bytes = (static_cast<std::size_t>(width) + 1) / 2;
    if (file.size() != kOldCelHeaderBytes + static_cast<std::size_t>(height) * row_bytes)
        return std::nullopt;
    return OldCelSize{width, height};
}

int old_palette_groups(std::span<const std::uint8_t> file) {
    if (file.empty() || file.size() % kOldPaletteGroupBytes != 0 ||
        file.size() > kOldPaletteMaxGroups * kOldPaletteGroupBytes)
        return 0;
    return static_cast<int>(file.size() / kOldPaletteGroupBytes);
}

}  // namespace pela
