/*
 * Turns host typing into bytes by two separate routes: text goes through a UTF-8 decoder and the
 * kana tables to single bytes, while special keys become control bytes or terminal escape
 * sequences. Neither route keeps state, and an empty result means there is nothing to type.
 */
#include "platform/sdl/typed_keys.h"

namespace pela {

namespace {

// Half-width katakana in byte order 0xA1..0xDF, and the full-width forms that
// stand one to one for them.
constexpr std::u32string_view kHalfWidthKana =
    U"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ";
// Must keep the order and length of the half-width table, since an index in either is the offset
// from 0xA1.
constexpr std::u32string_view kFullWidthKana =
    U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ"
    U"マミムメモヤユヨラリルレロワン゛゜";

// Decodes the UTF-8 character at text[i]; `length` gets its byte count (1 for
// a byte that does not start a well-formed character, which is then skipped).
char32_t decode_at(std::string_view text, std::size_t i, std::size_t& length) {
    // Without the cast, a signed char would make lead bytes from 0x80 up negative and pass them as
    // ASCII.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    length = 1;
    std::size_t need = 0;
    char32_t value = 0;
    if (lead < 0x80) return lead;
    if ((lead & 0xE0) == 0xC0)
        need = 1, value = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        need = 2, value = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        need = 3, value = lead & 0x07;
    else
        return 0xFFFD;
    // The last byte needed is at i + need: a three-byte lead at 0 in a text of two bytes stops
    // here.
    if (i + need >= text.size()) return 0xFFFD;  // cut short
    for (std::size_t k = 1; k <= need; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0xFFFD;
        // For E3 82 A2 the value goes 0x3, 0xC2, 0x30A2.
        value = value << 6 | (byte(k) & 0x3F);
    }
    // Set only on success, so after a broken sequence the caller moves on one byte and still finds
    // a good character right behind it.
    length = need + 1;
    return value;
}

}  // namespace

std::string dos_bytes_from_text(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 1;
        const char32_t ch = decode_at(utf8, i, length);
        i += length;
        if (ch < 0x80) {
            out.push_back(static_cast<char>(ch));
            continue;
        }
        auto at = kHalfWidthKana.find(ch);
        if (at == std::u32string_view::npos) at = kFullWidthKana.find(ch);
        // Both forms of katakana A are at index 16 and give 0xB1. A character in neither table,
        // 0xFFFD included, is dropped.
        if (at != std::u32string_view::npos) out.push_back(static_cast<char>(0xA1 + at));
    }
    return out;
}

// `letter` and `ctrl` count only for TypingKey::Letter.
std::string typed_bytes_for_key(TypingKey key, char letter, bool ctrl, bool child_running) {
    switch (key) {
        case TypingKey::Return:
            return "\r";
        case TypingKey::Escape:
            return "\x1b";
        case TypingKey::Backspace:
            return child_running ? "\x7f" : "\x08";
        default:
            break;
    }
    // From here on, keys have bytes only for a running child.
    if (!child_running) return {};
    switch (key) {
        case TypingKey::Tab:
            return "\t";
        case TypingKey::Up:
            return "\x1b[A";
        case TypingKey::Down:
            return "\x1b[B";
        case TypingKey::Right:
            return "\x1b[C";
        case TypingKey::Left:
            return "\x1b[D";
        case TypingKey::Home:
            return "\x1b[H";
        case TypingKey::End:
            return "\x1b[F";
        case TypingKey::Insert:
            return "\x1b[2~";
        case TypingKey::Delete:
            return "\x1b[3~";
        case TypingKey::PageUp:
            return "\x1b[5~";
        case TypingKey::PageDown:
            return "\x1b[6~";
        case TypingKey::F1:
            return "\x1bOP";
        case TypingKey::F2:
            return "\x1bOQ";
        case TypingKey::F3:
            return "\x1bOR";
        case TypingKey::F4:
            return "\x1bOS";
        case TypingKey::F5:
            return "\x1b[15~";
        case TypingKey::F6:
            return "\x1b[17~";
        case TypingKey::F7:
            return "\x1b[18~";
        case TypingKey::F8:
            return "\x1b[19~";
        case TypingKey::F9:
            return "\x1b[20~";
        case TypingKey::F10:
            return "\x1b[21~";
        case TypingKey::Letter:
            if (!ctrl) return {};
            // Ctrl with 'c' gives 3; a capital letter gives nothing.
            if (letter >= 'a' && letter <= 'z')
                return std::string(1, static_cast<char>(letter - 'a' + 1));
            // Keeping the low five bits turns '[' (0x5B) into 0x1B, the same byte as Escape.
            if (letter == '[' || letter == '\\' || letter == ']')
                return std::string(1, static_cast<char>(letter & 0x1F));
            return {};
        default:
            return {};
    }
}

}  // namespace pela
