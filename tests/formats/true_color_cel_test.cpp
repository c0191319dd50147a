/*
 * Checks which files read_true_color_cel accepts and how it marks those with too little data. It
 * takes cels of 32 bits a pixel with sides from 1 to 2048. Unlike a cel for a palette, one with a
 * header and no pixels is still read, with complete set to false.
 */
#include "formats/true_color_cel.h"

#include <gtest/gtest.h>

#include <vector>

#include "formats/kiss_header.h"

namespace pela {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes cel(int kind, int bits, int width, int height, std::size_t pixel_bytes) {
    const auto h = encode_kiss_header(
        static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(bits),
        {static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0, 0});
    Bytes file(h.begin(), h.end());
    file.resize(file.size() + pixel_bytes, 0xFF);
    return file;
}

Bytes first_bytes(Bytes bytes, std::size_t count) {
    bytes.resize(count);
    return bytes;
}

TEST(TrueColorCel, MalformedFiles) {
    struct Case {
        const char* what;
        Bytes file;
        bool read;
        bool complete;
    };
    // 2 x 2 pixels of four bytes each need 16 bytes, so 15 leave the cel incomplete. The file 1
    // wide and 2048 high holds a single pixel, which shows that the largest height is accepted.
    const Case cases[] = {
        {"2 x 2, every pixel", cel(0x20, 32, 2, 2, 16), true, true},
        {"2 x 2, one byte short", cel(0x20, 32, 2, 2, 15), true, false},
        {"a header without pixels", cel(0x20, 32, 2, 2, 0), true, false},
        {"the header cut short", first_bytes(cel(0x20, 32, 2, 2, 0), 31), false, false},
        {"4 bits a pixel", cel(0x20, 4, 2, 2, 2), false, false},
        {"8 bits a pixel", cel(0x20, 8, 2, 2, 4), false, false},
        {"a palette file", cel(0x10, 32, 2, 2, 16), false, false},
        {"width 0", cel(0x20, 32, 0, 2, 0), false, false},
        {"height 0", cel(0x20, 32, 2, 0, 0), false, false},
        {"2049 wide", cel(0x20, 32, 2049, 1, 0), false, false},
        {"2048 high", cel(0x20, 32, 1, 2048, 4), true, false},
    };
    for (const Case& c : cases) {
        const auto read = read_true_color_cel(c.file);
        ASSERT_EQ(read.has_value(), c.read) << c.what;
        if (!read) continue;
        EXPECT_EQ(read->complete, c.complete) << c.what;
        // The buffer has its full size even when the data ran out, so a caller can index any pixel
        // by width and height.
        EXPECT_EQ(read->rgba.size(), static_cast<std::size_t>(read->width) * read->height * 4)
            << c.what;
    }
}

}  // namespace
}  // namespace pela
