// The window backend: the virtual machine shown in an SDL2 window and fed
// from the host's mouse and keyboard.
//
// Screen: 640 x 400 at the largest whole scale that fits the resizable
// window, letterboxed on a border that is not the picture's colour 0; where
// whole scales leave much of the window unused, a sharp fractional scale
// (see window_layout.h). The window's own keys (full screen, the 4:3 shape,
// whole scales only) are in one table in sdl_backend.cpp. The frame is
// composed only when the machine changed (or the blink phase turned) and
// presented at most once a display refresh.
//
// Polling: every read of the program's input pumps the host events; when a
// poll brings nothing new, the backend rests until new input comes, for as
// long as rest_timeout_us says: on X in a wait on the display's connection
// (to the microsecond, and on a child's terminal too), elsewhere in
// SDL_WaitEventTimeout.
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/frame_changes.h"
#include "platform/screen_notice.h"
#include "platform/sdl/typed_keys.h"
#include "platform/sdl/window_layout.h"

namespace pela {

class SdlBackend : public Backend {
  public:
    SdlBackend() = default;
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Opens the window; false when there is no display to open it on.
    bool open();

    // Where SHIFT+F12 saves the screen (the program's file directory);
    // without it, the current directory.
    void set_screenshot_directory(std::function<std::string()> directory) {
        screenshot_directory_ = std::move(directory);
    }

    void poll(PollKind kind) override;
    std::uint64_t now_us() override;
    void beep() override;
    void pointer_moved_by_program() override;
    bool wait_for_output(int fd, std::uint64_t rest_us) override;

  private:
    // Moves host events into `pending_` (unless !read_host) and applies them
    // in order; true when anything was applied.
    bool pump(bool read_host = true);
    // Rests until host input comes, `fd` (when not -1) can be read, or
    // `rest_us` has passed, then pumps; true when `fd` can be read.
    // host_read: the host's queue was read just before, with nothing sent to
    // the display since.
    bool rest_until_input(std::uint64_t rest_us, int fd, bool host_read = false);
    // Applies one event; false when it must wait (a key or button let go too
    // soon after it was pressed, which the program would not see).
    bool apply(const SDL_Event& event);
    void apply_key(const SDL_KeyboardEvent& key, bool down);
    void apply_motion(int window_x, int window_y);
    void apply_relative_motion(int dx, int dy);
    // False while a press waits for the program to read the place it jumped
    // to (the event stays queued).
    bool apply_button(const SDL_MouseButtonEvent& button, bool down);
    void apply_window_event(const SDL_WindowEvent& window);
    // A host move of the pointer: the first tick of a wait that counts ticks
    // comes now rather than later; true when it moved the tick.
    bool tick_on_move(std::uint64_t now);

    bool blink_on(std::uint64_t now) const;
    // Whether the next frame has the pointer: not while the host's cursor
    // shows, else when the program showed it since the last frame.
    bool pointer_in_frame() const;
    // Whether anything on the screen changes with the blink phase.
    bool cursor_or_blink_shown() const;
    // Composes and shows the frame when the machine changed and a refresh is
    // due; `force` redraws the window (exposed, resized) in any case.
    void present_if_due(bool force = false);
    // After a poll that brought input: the frame waits for the program's
    // answer to it. answer_shown: at a poll that brought nothing, presents
    // unless the answer is still coming (then false).
    void input_to_answer(std::uint64_t now);
    bool answer_shown(std::uint64_t now);
    // What differs from the frame shown (worked out once for each state).
    const ChangedRows& changes_to_show(bool blink, bool pointer);
    void draw_window();
    // Without a renderer: the changed rows (everything when the window must
    // be drawn again) scaled into the window's surface and sent to the display.
    void draw_surface(const ChangedRows& rows);
    // Columns from..to - 1 of picture rows first..end - 1 into the surface at
    // a whole scale across; gives the part of the window they took.
    SDL_Rect scale_rows_into(SDL_Surface* surface, const PictureLayout& layout, int first, int end,
                             int from, int to);
    void draw_picture_scaled(SDL_Surface* surface, const PictureLayout& layout);
    std::uint32_t current_border_color() const;
    // Brings the whole-pixel upscale for a fractional fit up to date; false
    // when the renderer cannot draw into a texture.
    bool prepare_prescaled(const PictureLayout& layout);

    // The picture's place in the window, in window points, and in the
    // renderer's pixels (which differ on a high-density display).
    PictureLayout window_layout() const;
    PictureLayout output_layout() const;
    SDL_Rect window_geometry() const;  // place on the desktop and size
    void toggle_fullscreen();
    void toggle_aspect();
    void toggle_integer_only();
    // After the picture's place changed, the host cursor goes back over the
    // picture pixel it was over; `window_resizes`: the window was asked for a
    // new size, which comes later (host motion is ignored until it has).
    void keep_pointer_pixel(bool window_resizes);
    bool pointer_pinned() const;

    void set_relative_mode(bool on);
    void warp_host_cursor(bool even_without_focus = false);
    void show_host_cursor(bool shown);

    // Tests only: writes the program's pointer and drawn pixels when asked.
    void write_test_dump();

    void play_beep();
    // Saves the screen as a PNG under the next free PELAnnnn.PNG and says
    // where (or why not) for a moment, over the picture and in the title.
    void save_screen();
    // Lays a notice over the picture (and its first line into the title)
    // until kNoticeUs from now; end_notice_if_due takes it away on time.
    void show_notice(const std::vector<std::string>& lines);
    void end_notice_if_due();

    std::function<std::string()> screenshot_directory_;
    std::uint64_t title_until_us_ = 0;       // when the title's notice gives way, 0 when none
    std::uint64_t title_notices_shown_ = 0;  // the machine's title notices shown so far
    std::string subtitle_shown_;             // the machine's window subtitle the title shows
    // The notice over the picture; the part of the frame it came to or left,
    // which the next frame composes again (notice_redraw_.w == 0: none).
    ScreenNotice notice_;
    std::uint64_t notice_until_us_ = 0;  // when the notice gives way, 0 when none
    SDL_Rect notice_redraw_{};
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool video_ready_ = false;

    // The frame as shown; rows are composed into it as they change.
    std::vector<std::uint32_t> frame_;
    FrameChanges changes_;
    // The changed rows of a frame that waits for its time, and the state of
    // the machine they were found for.
    ChangedRows pending_rows_;
    std::uint64_t pending_change_ = 0;
    bool pending_blink_ = false, pending_pointer_ = false, pending_known_ = false;
    bool window_stale_ = true;  // the whole window must be drawn again
    // Without a renderer: what the window's surface was last drawn with.
    SDL_Surface* drawn_surface_ = nullptr;
    std::vector<SDL_Rect> damage_;  // the parts of the surface a frame sends, kept for the next
    PictureLayout drawn_layout_{};
    std::uint32_t drawn_border_ = 0;
    SDL_Surface* surface_prescaled_ = nullptr;  // the whole-pixel upscale for a fractional fit
    std::uint64_t composed_change_ = ~std::uint64_t{0};
    bool composed_blink_ = true;
    bool present_pending_ = false;
    std::uint64_t present_due_us_ = 0;  // when the frame that waits may go out
    std::uint64_t last_present_us_ = 0;
    std::uint64_t frame_interval_us_ = 16667;
    std::uint64_t frames_shown_ = 0;          // frames that went to the window
    std::uint64_t frames_shown_at_rest_ = 0;  // frames_shown_ at the last rest
    int host_fd_ = -1;                        // the X display's connection, -1 elsewhere

    bool aspect_4_3_ = false;
    bool fullscreen_ = false;
    bool integer_only_ = false;  // whole scales only, never a fractional fit
    // The picture upscaled by whole pixels, for a fractional fit.
    SDL_Texture* prescaled_ = nullptr;
    int prescaled_x_ = 0, prescaled_y_ = 0;  // its scale across and down
    bool prescaled_stale_ = true;            // the picture changed since it was drawn
    bool composed_pointer_ = true;           // whether the last frame has the pointer
    PointerSeen pointer_seen_;
    // The machine's count of pointer changes when last looked at, and since
    // when it has stood.
    std::uint64_t toggle_changes_ = 0;
    std::uint64_t toggle_since_us_ = 0;

    // While the window changes shape after one of its keys, host motion is
    // ignored and the host cursor is kept over the pointer's picture pixel.
    std::uint64_t pinned_until_us_ = 0;
    SDL_Rect pinned_geometry_{};  // the window's place and size when last warped

    std::uint64_t last_input_us_ = 0;  // when a poll last brought host input
    std::uint64_t last_pump_us_ = 0;   // when the host's event queue was last read
    int polls_since_rest_ = 0;         // reads of input since the last rest or input
    int reads_since_change_ = 0;       // reads since a frame was shown or input came
    std::uint64_t frames_at_last_read_ = 0;
    bool input_since_rest_ = false;      // input came since the last rest began
    std::uint64_t answer_since_us_ = 0;  // input waits for the program's answer since, 0 none
    ChangedRows answer_rows_;            // what differed at the last poll meanwhile
    bool answer_known_ = false;
    int answer_rounds_same_ = 0;  // rounds of reads since that changed nothing more
    MouseReadCoalescing mouse_reads_;

    // Events not applied yet, oldest first.
    std::deque<SDL_Event> pending_;
    // Keeps quick taps and chords held long enough for the program to see.
    ReleaseHold release_hold_;
    PressAfterJump press_after_jump_;

    // Relative mouse mode, where the host cannot warp the cursor (Wayland).
    bool use_relative_mouse_ = false;
    bool relative_active_ = false;
    double relative_x_ = 0, relative_y_ = 0;  // fractions of a pixel carried over
    // Over the border (or outside the window) the host cursor shows and the
    // program's pointer is not drawn; over the picture only the pointer shows.
    bool host_cursor_shown_ = false;
    bool has_focus_ = false;

    // Beep: opened at the first one; skipped for good when there is no device.
    SDL_AudioDeviceID audio_ = 0;
    bool audio_failed_ = false;
    int audio_rate_ = 0;

    const char* test_dump_path_ = nullptr;  // PELA_WINDOW_TEST_DUMP, tests only
    // PELA_LATENCY_LOG, benchmarks only: the wait of each motion until shown.
    std::FILE* latency_log_ = nullptr;
    std::uint64_t motion_since_us_ = 0;  // when the first motion not yet shown came, 0 none
};

}  // namespace pela
