// The DOS console of the PC-98, reduced to what reaches the text plane: bytes
// written by the program (UTF-8 text, control characters and escape
// sequences) become cells, cursor moves and attribute changes. It wraps at
// column 80 and scrolls at the bottom row.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text_plane.h"

namespace pela {

class TextConsole {
  public:
    explicit TextConsole(TextPlane& plane) : plane_(plane) {}

    // Feeds one byte. Returns true when the byte was BEL (the caller beeps).
    bool write(std::uint8_t byte);

    // Ends any half-read multi-byte character (shows it as what it can be).
    void flush();

    void reset();

    // Takes over everything the other console keeps between bytes (what it
    // is half-way through, the attributes, the saved cursor), not its plane:
    // a question that borrows the screen gives it back as it was.
    void copy_state_from(const TextConsole& other) {
        mode_ = other.mode_;
        params_ = other.params_;
        lead_ = other.lead_;
        partial_ = other.partial_;
        needed_ = other.needed_;
        color_ = other.color_;
        reverse_ = other.reverse_;
        blink_ = other.blink_;
        saved_col_ = other.saved_col_;
        saved_row_ = other.saved_row_;
    }

    std::uint8_t color() const { return color_; }
    bool reverse() const { return reverse_; }
    bool blink() const { return blink_; }

  private:
    void put_glyph(char32_t ch);
    void newline();
    void scroll_up();
    void clear_cells(int from, int to);  // cell indexes, inclusive-exclusive
    void run_sequence(char final_byte);
    int bottom_row() const;

    enum class Mode { Text, Escape, Csi };

    TextPlane& plane_;
    Mode mode_ = Mode::Text;
    std::string params_;
    // UTF-8 decoding
    std::uint8_t lead_ = 0;
    char32_t partial_ = 0;
    int needed_ = 0;
    // current attributes
    std::uint8_t color_ = 7;
    bool reverse_ = false;
    bool blink_ = false;
    int saved_col_ = 0, saved_row_ = 0;
};

}  // namespace pela
