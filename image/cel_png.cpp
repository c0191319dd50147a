#include "image/cel_png.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>

#include "formats/color_entry.h"

namespace pela {

namespace {

constexpr int kMaxColors = 16;

// libpng reports errors through a callback that must not return: the message
// is kept for the caller and control goes back to the setjmp of the reader.
struct PngErrors {
    std::string message;
};

void on_png_error(png_structp png, png_const_charp text) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    if (errors != nullptr && errors->message.empty()) errors->message = text;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}  // warnings change nothing we return

struct MemoryReader {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (count > reader->bytes.size() - reader->position) png_error(png, "the file ends early");
    std::memcpy(out, reader->bytes.data() + reader->position, count);
    reader->position += count;
}

void write_to_memory(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

void flush_memory(png_structp) {}

// The decoded PNG before its colours are numbered: either palette indexes
// with the palette, or RGBA pixels.
struct DecodedPng {
    int width = 0;
    int height = 0;
    bool indexed = false;
    std::vector<std::uint8_t> pixels;  // one index a pixel, or four bytes RGBA a pixel
    std::vector<std::array<std::uint8_t, 4>> palette;  // RGBA, when indexed
    bool has_offsets = false;
    int x_offset = 0;
    int y_offset = 0;
};

std::string too_large(png_uint_32 width, png_uint_32 height) {
    return "too large: " + std::to_string(width) + " x " + std::to_string(height) +
           " (a cel is at most 640 x 400)";
}

// The size the IHDR chunk, always the first, gives; 0 x 0 when it is not there.
std::pair<png_uint_32, png_uint_32> header_size(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return {0, 0};
    auto u32 = [&](std::size_t at) {
        return (png_uint_32{bytes[at]} << 24) | (png_uint_32{bytes[at + 1]} << 16) |
               (png_uint_32{bytes[at + 2]} << 8) | bytes[at + 3];
    };
    return {u32(16), u32(20)};
}

// Walks the chunk headers: every chunk must lie inside the file, and every
// one but the image data within what libpng may allocate for it. The limits
// set on libpng do not cover every chunk in every version (a tEXt chunk's
// whole length is allocated before its data is read), so a length field is
// never believed beyond the bytes that are there.
std::string check_chunk_lengths(std::span<const std::uint8_t> bytes) {
    std::size_t at = 8;
    while (at < bytes.size()) {
        if (bytes.size() - at < 12) return "broken PNG: the file ends early";
        const std::size_t length = (std::size_t{bytes[at]} << 24) |
                                   (std::size_t{bytes[at + 1]} << 16) |
                                   (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        const std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        if (type != "IDAT" && length > kPngChunkMaxBytes)
            return "broken PNG: a " + type + " chunk of " + std::to_string(length) +
                   " bytes is too large";
        if (length > bytes.size() - at - 12) return "broken PNG: the file ends early";
        if (type == "IEND") break;
        at += 12 + length;
    }
    return {};
}

// What is refused before libpng is asked for anything: not a PNG, too
// large for a cel, a chunk that lies.
std::string refusal_before_decoding(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return "not a PNG file";
    const auto [claimed_width, claimed_height] = header_size(bytes);
    if (claimed_width > static_cast<png_uint_32>(kCelMaxWidth) ||
        claimed_height > static_cast<png_uint_32>(kCelMaxHeight))
        return too_large(claimed_width, claimed_height);
    return check_chunk_lengths(bytes);
}

// The oFFs chunk, when it gives pixels a cel's header can hold.
void take_offsets(png_structp png, png_infop info, DecodedPng& out) {
    png_int_32 x_offset = 0, y_offset = 0;
    int unit = 0;
    if (png_get_oFFs(png, info, &x_offset, &y_offset, &unit) != 0 && unit == PNG_OFFSET_PIXEL &&
        x_offset >= 0 && y_offset >= 0 && x_offset <= 0xFFFF && y_offset <= 0xFFFF) {
        out.has_offsets = true;
        out.x_offset = x_offset;
        out.y_offset = y_offset;
    }
}

// The palette of an indexed PNG as RGBA entries; its pixels are read one index a byte.
void take_palette(png_structp png, png_infop info, DecodedPng& out) {
    png_colorp entries = nullptr;
    int entry_count = 0;
    png_get_PLTE(png, info, &entries, &entry_count);
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    png_color_16p unused = nullptr;
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_get_tRNS(png, info, &alpha, &alpha_count, &unused);
    out.palette.resize(static_cast<std::size_t>(entry_count));
    for (int i = 0; i < entry_count; ++i) {
        const std::uint8_t a = (alpha != nullptr && i < alpha_count) ? alpha[i] : 0xFF;
        out.palette[i] = {entries[i].red, entries[i].green, entries[i].blue, a};
    }
    if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
}

// Every other PNG is read as 8-bit RGBA.
void expand_to_rgba(png_structp png, png_infop info) {
    const int color_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    if (bit_depth == 16) png_set_strip_16(png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if ((color_type & PNG_COLOR_MASK_ALPHA) == 0) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
}

// Reads the image through libpng into `out`; an empty string on success,
// else the reason. All objects with destructors live in the caller, so the
// jump back from an error skips none.
std::string decode_png(std::span<const std::uint8_t> bytes, DecodedPng& out,
                       std::vector<png_bytep>& rows) {
    if (std::string refusal = refusal_before_decoding(bytes); !refusal.empty()) return refusal;
    PngErrors errors;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, on_png_error, on_png_warning);
    if (png == nullptr) return "out of memory";
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "out of memory";
    }
    MemoryReader reader{bytes, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return "broken PNG: " +
               (errors.message.empty() ? std::string("unreadable") : errors.message);
    }
    png_set_read_fn(png, &reader, read_from_memory);
    // What a chunk's length field may make libpng allocate, whatever its own
    // defaults: the image's size, one chunk's data, the chunks kept.
    png_set_user_limits(png, kCelMaxWidth, kCelMaxHeight);
    png_set_chunk_malloc_max(png, kPngChunkMaxBytes);
    png_set_chunk_cache_max(png, kPngChunkCacheMax);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width > static_cast<png_uint_32>(kCelMaxWidth) ||
        height > static_cast<png_uint_32>(kCelMaxHeight)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return too_large(width, height);
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    take_offsets(png, info, out);
    out.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (out.indexed)
        take_palette(png, info, out);
    else
        expand_to_rgba(png, info);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::size_t row_bytes = png_get_rowbytes(png, info);
    const std::size_t expected = out.indexed ? width : width * 4u;
    if (row_bytes != expected) {
        png_destroy_read_struct(&png, &info, nullptr);
        return "unsupported PNG layout";
    }
    out.pixels.assign(row_bytes * height, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.pixels.data() + y * row_bytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
}

void put_color(PaletteGroup& group, int index, const std::array<std::uint8_t, 4>& rgba) {
    group.r[index] = level_of_channel(rgba[0]);
    group.g[index] = level_of_channel(rgba[1]);
    group.b[index] = level_of_channel(rgba[2]);
}

const char* const kTooManyColors = "too many colours: a cel has at most 16";

std::string hex_color(const std::array<std::uint8_t, 4>& rgba) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", rgba[0], rgba[1], rgba[2]);
    return text;
}

// Said when an opaque PNG has 16 colours, so that one of them must become
// the transparent colour 0.
std::string first_made_transparent(const std::array<std::uint8_t, 4>& rgba, const char* which) {
    return "16 colours and none transparent: " + hex_color(rgba) + " (" + which +
           ") became colour 0, the transparent one";
}

// Palette indexes to cel colours.
bool number_indexed(const DecodedPng& png, PngToCelResult& result) {
    const int entries = static_cast<int>(png.palette.size());
    std::array<bool, 256> used{};
    for (std::uint8_t index : png.pixels) {
        if (index >= entries) {
            result.message = "broken PNG: a pixel names a colour its palette does not hold";
            return false;
        }
        used[index] = true;
    }
    const int used_count = static_cast<int>(std::count(used.begin(), used.end(), true));
    std::array<int, 256> to_cel{};
    to_cel.fill(-1);
    int transparent = -1;
    for (int i = 0; i < entries; ++i) {
        if (png.palette[i][3] == 0 && (used[i] || entries <= kMaxColors)) {
            transparent = i;
            break;
        }
    }
    int colors = 0;
    if (entries <= kMaxColors && (transparent >= 0 || entries < kMaxColors)) {
        // Small palettes keep their numbering: with the transparent entry as
        // 0, or, when none is transparent, one place up behind a new colour 0.
        const int shift = transparent >= 0 ? 0 : 1;
        for (int i = 0; i < entries; ++i) to_cel[i] = i + shift;
        if (transparent > 0) std::swap(to_cel[0], to_cel[transparent]);
        colors = entries + shift;
    } else if (transparent < 0 && used_count == kMaxColors) {
        // Sixteen visible colours: the first used one becomes transparent.
        int first = 0;
        while (!used[first]) ++first;
        result.note = first_made_transparent(png.palette[first],
                                             ("palette entry " + std::to_string(first)).c_str());
        for (int i = 0; i < entries; ++i)
            if (used[i]) to_cel[i] = colors++;
    } else {
        // The used entries in palette order, after colour 0: the transparent
        // entry, or a new one when the PNG has none.
        colors = 1;
        if (transparent >= 0) to_cel[transparent] = 0;
        for (int i = 0; i < entries; ++i) {
            if (!used[i] || to_cel[i] >= 0) continue;
            if (png.palette[i][3] == 0 && transparent >= 0) {
                to_cel[i] = 0;  // every fully transparent entry is colour 0
                continue;
            }
            if (colors == kMaxColors) {
                result.message = kTooManyColors;
                return false;
            }
            to_cel[i] = colors++;
        }
    }
    for (int i = 0; i < entries; ++i) {
        if (to_cel[i] >= 0 && to_cel[i] < kMaxColors)
            put_color(result.colors, to_cel[i], png.palette[i]);
    }
    if (transparent >= 0) put_color(result.colors, 0, png.palette[transparent]);
    result.cel.image.pixels.resize(png.pixels.size());
    std::transform(png.pixels.begin(), png.pixels.end(), result.cel.image.pixels.begin(),
                   [&](std::uint8_t index) { return static_cast<std::uint8_t>(to_cel[index]); });
    result.color_count = colors;
    return true;
}

// RGBA pixels to cel colours, in the order of first appearance.
bool number_true_color(const DecodedPng& png, PngToCelResult& result) {
    const std::size_t pixel_count = static_cast<std::size_t>(png.width) * png.height;
    // The visible colours in the order they appear, and the first
    // transparent pixel's colour, if any.
    std::vector<std::array<std::uint8_t, 4>> visible;
    std::optional<std::array<std::uint8_t, 4>> transparent;
    std::vector<std::uint8_t> order(pixel_count, 0);  // index into `visible`
    for (std::size_t i = 0; i < pixel_count; ++i) {
        const std::uint8_t* p = &png.pixels[i * 4];
        if (p[3] == 0) {
            if (!transparent) transparent = std::array<std::uint8_t, 4>{p[0], p[1], p[2], 0};
            continue;
        }
        const std::array<std::uint8_t, 4> color{p[0], p[1], p[2], 0xFF};
        std::size_t found = 0;
        while (found < visible.size() && visible[found] != color) ++found;
        if (found == visible.size()) {
            if (visible.size() == kMaxColors) {
                result.message = kTooManyColors;
                return false;
            }
            visible.push_back(color);
        }
        order[i] = static_cast<std::uint8_t>(found);
    }
    // Colour 0 is transparent: the PNG's own transparent colour, else a new
    // black one when the visible colours leave room, else the first pixel's.
    int shift = 1;
    if (transparent) {
        if (visible.size() == kMaxColors) {
            result.message = kTooManyColors;
            return false;
        }
        put_color(result.colors, 0, *transparent);
    } else if (visible.size() == kMaxColors) {
        shift = 0;
        result.note = first_made_transparent(visible[0], "the first pixel's");
    }
    result.cel.image.pixels.resize(pixel_count);
    for (std::size_t i = 0; i < pixel_count; ++i)
        result.cel.image.pixels[i] =
            png.pixels[i * 4 + 3] == 0 ? 0 : static_cast<std::uint8_t>(order[i] + shift);
    for (std::size_t c = 0; c < visible.size(); ++c)
        put_color(result.colors, static_cast<int>(c) + shift, visible[c]);
    result.color_count = static_cast<int>(visible.size()) + shift;
    return true;
}

}  // namespace

std::vector<std::uint8_t> cel_to_png(const PlacedCel& cel, const PaletteGroup& group) {
    std::array<std::uint32_t, kMaxColors> colors{};
    for (int c = 0; c < kMaxColors; ++c) colors[c] = rgb_of_color(group, c);
    return indexed_cel_to_png(cel, 4, colors);
}

namespace {

// Writes a PNG of `rows` (already in the layout `color_type` and `bits`
// give) to memory; empty on failure. Every object with a destructor is made
// before the first libpng call that may jump back.
std::vector<std::uint8_t> write_png(int width, int height, int bits, int color_type,
                                    std::span<const png_color> palette, std::span<png_bytep> rows,
                                    int x_offset, int y_offset) {
    std::vector<std::uint8_t> out;
    PngErrors errors;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, on_png_error, on_png_warning);
    if (png == nullptr) return {};
    png_infop info = png_create_info_struct(png);
    png_byte transparent_alpha[1] = {0};
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, write_to_memory, flush_memory);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bits,
                 color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        png_set_tRNS(png, info, transparent_alpha, 1, nullptr);
    }
    if (x_offset != 0 || y_offset != 0)
        png_set_oFFs(png, info, x_offset, y_offset, PNG_OFFSET_PIXEL);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

std::vector<std::uint8_t> indexed_cel_to_png(const PlacedCel& cel, int bits,
                                             std::span<const std::uint32_t> colors) {
    const CelImage& image = cel.image;
    if (image.width < 1 || image.height < 1 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
        return {};
    const bool packed = bits == 4;
    const std::size_t entries = packed ? kMaxColors : 256;
    // Rows as the PNG holds them: two pixels a byte as in the cel, or one.
    const std::size_t row_bytes = packed ? static_cast<std::size_t>(cel_row_bytes(image.width))
                                         : static_cast<std::size_t>(image.width);
    std::vector<std::uint8_t> pixels(row_bytes * static_cast<std::size_t>(image.height), 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t color = image.at(x, y);
            if (packed)
                pixels[y * row_bytes + x / 2] |=
                    static_cast<std::uint8_t>(x % 2 == 0 ? (color & 0x0F) << 4 : color & 0x0F);
            else
                pixels[y * row_bytes + x] = color;
        }
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) rows[y] = pixels.data() + y * row_bytes;
    std::vector<png_color> palette(entries, png_color{0, 0, 0});
    for (std::size_t c = 0; c < entries && c < colors.size(); ++c) {
        palette[c].red = static_cast<png_byte>(colors[c] >> 16);
        palette[c].green = static_cast<png_byte>(colors[c] >> 8);
        palette[c].blue = static_cast<png_byte>(colors[c]);
    }
    return write_png(image.width, image.height, packed ? 4 : 8, PNG_COLOR_TYPE_PALETTE, palette,
                     rows, cel.x_offset, cel.y_offset);
}

std::vector<std::uint8_t> true_color_cel_to_png(const TrueColorCel& cel) {
    if (cel.width < 1 || cel.height < 1 ||
        cel.rgba.size() != static_cast<std::size_t>(cel.width) * cel.height * 4)
        return {};
    std::vector<std::uint8_t> pixels = cel.rgba;
    std::vector<png_bytep> rows(static_cast<std::size_t>(cel.height));
    const std::size_t row_bytes = static_cast<std::size_t>(cel.width) * 4;
    for (int y = 0; y < cel.height; ++y) rows[y] = pixels.data() + y * row_bytes;
    return write_png(cel.width, cel.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, {}, rows, cel.x_offset,
                     cel.y_offset);
}

PngToCelResult png_to_cel(std::span<const std::uint8_t> bytes) {
    PngToCelResult result;
    DecodedPng png;
    std::vector<png_bytep> rows;
    result.message = decode_png(bytes, png, rows);
    if (!result.message.empty()) return result;
    if (png.width == 0 || png.height == 0) {
        result.message = "the image is empty";
        return result;
    }
    const bool numbered =
        png.indexed ? number_indexed(png, result) : number_true_color(png, result);
    if (!numbered) return result;
    result.cel.image.width = png.width;
    result.cel.image.height = png.height;
    if (png.has_offsets) {
        result.cel.x_offset = png.x_offset;
        result.cel.y_offset = png.y_offset;
    }
    result.ok = true;
    return result;
}

}  // namespace pela
