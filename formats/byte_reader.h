// A bounded reader over the bytes of a file already in memory. A read past
// the end gives 0 and clears ok() for good, so a parser can read a whole
// record and look at ok() once; it never reaches outside the span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pela {

class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return ok_ ? bytes_.size() - position_ : 0; }

    std::uint8_t u8() {
        if (!ok_ || position_ >= bytes_.size()) {
            ok_ = false;
            return 0;
        }
        return bytes_[position_++];
    }

    // Little-endian, low byte first.
    std::uint16_t u16() {
        const std::uint8_t low = u8();
        const std::uint8_t high = u8();
        return static_cast<std::uint16_t>(low | (high << 8));
    }

    void skip(std::size_t count) {
        if (!ok_ || count > bytes_.size() - position_) {
            ok_ = false;
            return;
        }
        position_ += count;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

}  // namespace pela
