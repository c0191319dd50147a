// The window's decisions that need no host: where the 640 x 400 picture
// stands in the window and at what scale, how window points map to picture
// pixels and back, the border's colour, how long a poll rests, and which
// mouse reads look at the host. No SDL here, so that tests can check them.
//
// Coordinates: window points from the window's top-left corner; picture
// pixels 0..639 across, 0..399 down.
#pragma once

#include <cstdint>
#include <string_view>

namespace pela {

// Blinking text and the text cursor turn every half period.
inline constexpr std::uint64_t kBlinkHalfPeriodUs = 500000;

struct WindowSize {
    int width = 0;
    int height = 0;
};

// The picture's place in the window. Whole-pixel scales are drawn directly;
// a fractional one is drawn as the picture upscaled by whole pixels
// (prescale) and then fitted linearly, which stays sharp.
struct PictureLayout {
    int x = 0, y = 0;                    // top-left corner in the window
    int width = 640, height = 400;       // size in the window
    bool fractional = false;             // not a whole multiple of the picture
    int prescale_x = 1, prescale_y = 1;  // whole-pixel upscale before the fit (fractional only)

    bool operator==(const PictureLayout&) const = default;
};

// The shape the picture is shown in: 640 x 400, or 640 x 480 with the 4:3
// shape of the original monitor. Also the window's smallest size.
WindowSize picture_shape(bool aspect_4_3);

// The largest whole scale of `shape` that fits `window`, centred. Where that
// leaves more than a quarter of the window unused and a larger fit exists,
// the largest fractional fit instead, unless `integer_only`. A window smaller
// than the picture always gets the fractional fit.
PictureLayout choose_layout(WindowSize window, WindowSize shape, bool integer_only);

// The first window: the picture at the largest whole scale that fits the
// usable desktop with room for the window's title bar; where that leaves
// more than half of the room unused, the largest fractional fit. Never
// smaller than the picture.
WindowSize first_window_size(WindowSize usable_desktop, WindowSize shape);

// Where the first window goes on the desktop (desktop points): in the
// middle across, and down in the middle of the desktop less the title bar's
// allowance. Window managers take the point as the frame's corner or as the
// inside's and then keep the title bar on the desktop; either way the
// bottom rows stay on it, which centring on the whole desktop does not give.
struct DesktopPoint {
    int x = 0, y = 0;
};
DesktopPoint first_window_place(DesktopPoint usable_origin, WindowSize usable_desktop,
                                WindowSize window);

struct PicturePoint {
    int x = 0, y = 0;     // picture pixel, outside 0..639 / 0..399 over the border
    bool inside = false;  // over the picture
};
PicturePoint window_to_picture(const PictureLayout& layout, int window_x, int window_y);

// The window point in the middle of picture pixel (x, y); it maps back to
// that pixel whenever the picture is shown at least at its own size.
struct WindowPoint {
    int x = 0, y = 0;
};
WindowPoint picture_to_window(const PictureLayout& layout, int x, int y);

// The border's colour, 0x00RRGGBB: a dark grey, or one clearly unlike
// `colour0` (the picture's background) when that is close to it.
std::uint32_t border_color(std::uint32_t color0);

// How long a poll that brought nothing rests in the host's event wait
// (which new input ends at once), in microseconds.
struct RestInputs {
    bool idle = false;            // nothing has come for a while
    bool waiting = false;         // no frame has changed since the last rest
    bool counting_ticks = false;  // the program waits on the hooked tick counter
    std::uint64_t now_us = 0;
    std::uint64_t tick_base_us = 0;  // when the tick counter started counting
    bool blink_shown = false;        // the text cursor or blinking text is on the screen
    bool present_pending = false;    // a composed frame waits for the next refresh
    std::uint64_t present_due_us = 0;
};
std::uint64_t rest_timeout_us(const RestInputs& inputs);

// Resting once every so many reads of input keeps a pass of a program loop
// (20 to 40 reads) near 1 ms while the CPU still rests.
inline constexpr int kPollsPerRest = 24;

// How many reads of input go by between two rests. A program counting ticks
// rests at every read (to its next tick). Long without input (`idle`),
// every read rests too, but only once the program has made kPollsPerRest
// reads since the screen last changed or input last came: a program that
// goes on after an answer (a wait for the buttons' release, then the
// picture drawn back) reads a few times on its way and must not rest at
// each of them, while a loop that waits on the screen as it stands does.
int reads_per_rest(bool counting_ticks, bool idle, int reads_since_change);

// Whether an OpenGL renderer string names a rasteriser that runs on the
// processor (Mesa's llvmpipe, softpipe, swrast), where SDL's own software
// renderer is the cheaper way to show the picture.
bool is_software_rasteriser(std::string_view gl_renderer);

// The program reads the pointer's x, y and buttons one after the other: up
// to four reads in a row come from one reading of the host's mouse, so a fast
// stroke never pairs a new x with an old y. A loop that reads nothing but the
// mouse still sees every fifth read look at the host.
class MouseReadCoalescing {
  public:
    // Whether this read must look at the host; false: it reuses the last reading.
    bool reads_host(bool mouse_read);

  private:
    int mouse_reads_in_row_ = 0;
};

// The program's loops join a press to the place they read a pass before it
// (a stroke starts with a line from there). A press that comes right after
// the pointer jumped (a tap on a touch screen, a pen set down, a press at the
// end of a quick move) would draw a line from the old place: it waits until
// the loops have had time to read the new one.
class PressAfterJump {
  public:
    static constexpr std::uint64_t kWaitUs = 10000;
    static constexpr int kJumpPixels = 2;  // a host motion of fewer pixels is no jump

    // A host motion moved the program's pointer from one picture pixel to another.
    void moved(int from_x, int from_y, int to_x, int to_y, std::uint64_t now_us);
    // Whether a press may count now.
    bool may_press(std::uint64_t now_us) const {
        return jumped_us_ == 0 || now_us >= jumped_us_ + kWaitUs;
    }

  private:
    std::uint64_t jumped_us_ = 0;  // when the pointer last jumped (0: never)
};

}  // namespace pela
