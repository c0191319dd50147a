#include "platform/sdl/sdl_backend.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/compositor.h"
#include "platform/frame_changes.h"
#include "platform/screen_notice.h"
#include "platform/screenshot.h"
#include "platform/sdl/sdl_key_table.h"
#include "platform/sdl/typed_keys.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/window_layout.h"
#include "platform/sdl/x_display.h"
#include "platform/texts.h"
#include "platform/virtual_machine.h"

namespace pela {

namespace {

// Long without input, reads rest more often (see reads_per_rest).
constexpr std::uint64_t kIdleAfterUs = 250000;
// A frame of at most this many changed pixels (a pointer move and the
// program's answer to it) is shown at once, though no sooner than this
// after the last.
constexpr int kCheapFramePixels = 48 * kScreenWidth;
constexpr std::uint64_t kCheapFrameGapUs = 2000;
// Within a pass the host's queue is looked at no more often than this.
constexpr std::uint64_t kPumpIntervalUs = 500;
// New input waits for the program's answer to be shown with it, until so
// many rounds of kPollsPerRest reads in a row change nothing on the screen,
// and no longer than kAnswerUs.
constexpr int kAnswerRounds = 2;
constexpr std::uint64_t kAnswerUs = 1000;
// The longest rest while a child program runs, and while a let-go waits for
// its key's minimum hold.
constexpr std::uint64_t kChildRestUs = 100000;
constexpr std::uint64_t kPendingRestUs = 5000;
// How long host motion is ignored after a window key asked the window for a
// new size (motion queued meanwhile, or the window moving under a still
// cursor, points at another pixel), and at least how long after each change
// of the window's place or size that comes later.
constexpr std::uint64_t kPinUs = 300000;
constexpr std::uint64_t kPinAfterChangeUs = 150000;
// How long the window's title tells the undo history's step, and how long a
// notice (where a saved screen went) stays over the picture and in the title.
constexpr std::uint64_t kTitleNoticeUs = 4000000;
constexpr std::uint64_t kNoticeUs = 2000000;
constexpr const char* kWindowTitle = "PELA";
constexpr std::uint64_t kTickUs = 10000;  // the 100 Hz timer
constexpr int kBeepHz = 2000;
constexpr int kBeepMs = 100;

// The window's own keys, never seen by the program. An entry without a
// modifier answers only to the bare key.
enum class WindowAction { FullScreen, Aspect, IntegerOnly, SaveScreen, LetMouseGo };
enum class Modifier { None, Shift, Any };
struct WindowKey {
    SDL_Scancode scancode;
    Modifier modifier;
    WindowAction action;
};
constexpr WindowKey kWindowKeys[] = {
    {SDL_SCANCODE_F11, Modifier::None, WindowAction::FullScreen},
    {SDL_SCANCODE_F11, Modifier::Shift, WindowAction::IntegerOnly},
    {SDL_SCANCODE_F12, Modifier::None, WindowAction::Aspect},
    {SDL_SCANCODE_F12, Modifier::Shift, WindowAction::SaveScreen},
    {SDL_SCANCODE_SCROLLLOCK, Modifier::Any, WindowAction::LetMouseGo},
};

bool is_window_key(SDL_Scancode scancode) {
    return std::any_of(std::begin(kWindowKeys), std::end(kWindowKeys),
                       [&](const WindowKey& key) { return key.scancode == scancode; });
}

const WindowKey* window_key_for(SDL_Scancode scancode, Uint16 mod) {
    const Modifier held = (mod & KMOD_SHIFT) ? Modifier::Shift : Modifier::None;
    for (const WindowKey& key : kWindowKeys)
        if (key.scancode == scancode && (key.modifier == Modifier::Any || key.modifier == held))
            return &key;
    return nullptr;
}

// CTRL+Z steps back through the undo history, CTRL+Y and CTRL+SHIFT+Z
// forward (by the letter the layout puts there, as every program reads
// them); 0 for any other key. A child program on the text plane gets them
// as its own keys.
int history_step_for(const SDL_Keysym& keysym) {
    if ((keysym.mod & KMOD_CTRL) == 0 || machine.child_running) return 0;
    if (keysym.sym == SDLK_z) return (keysym.mod & KMOD_SHIFT) ? 1 : -1;
    if (keysym.sym == SDLK_y) return 1;
    return 0;
}

// CTRL+S saves a cel of a doll in the painter back, CTRL+K goes back to its
// set (by the letter the layout puts there); WindowCommandNone for any other
// key. A child program on the text plane gets them as its own keys.
WindowCommand doll_command_for(const SDL_Keysym& keysym) {
    if ((keysym.mod & KMOD_CTRL) == 0 || machine.child_running) return WindowCommandNone;
    if (keysym.sym == SDLK_s) return WindowCommandSaveDollCel;
    if (keysym.sym == SDLK_k) return WindowCommandBackToSet;
    return WindowCommandNone;
}

// The window's title: the program's name, and the cel of a doll in the painter.
std::string window_title() {
    if (machine.window_subtitle.empty()) return kWindowTitle;
    return std::string(kWindowTitle) + " - " + machine.window_subtitle;
}

SDL_Rect to_rect(const PictureLayout& layout) {
    return {layout.x, layout.y, layout.width, layout.height};
}

// The border around the picture in a window of width x height: the bands
// above and below, then left and right of it, those that are not empty.
int border_rects(const PictureLayout& layout, int width, int height, SDL_Rect (&sides)[4]) {
    const SDL_Rect picture = to_rect(layout);
    const SDL_Rect all[4] = {
        {0, 0, width, picture.y},
        {0, picture.y + picture.h, width, height - picture.y - picture.h},
        {0, picture.y, picture.x, picture.h},
        {picture.x + picture.w, picture.y, width - picture.x - picture.w, picture.h}};
    int count = 0;
    for (const SDL_Rect& side : all)
        if (side.w > 0 && side.h > 0) sides[count++] = side;
    return count;
}

// Without a display: one line on standard error that says which one was
// looked for, before the program's own message.
void report_no_display(const char* reason) {
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    std::string where;
    if (wayland && *wayland) where += std::string("WAYLAND_DISPLAY=") + wayland;
    if (x11 && *x11) where += (where.empty() ? "DISPLAY=" : ", DISPLAY=") + std::string(x11);
    if (where.empty())
        std::fprintf(stderr, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
    else
        std::fprintf(stderr, "no display: cannot open %s (%s)\n", where.c_str(),
                     reason && *reason ? reason : "no window system answered");
}

std::uint64_t steady_now_us() {
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
}

// Libraries that SDL loads while it looks for a display or a sound device
// report what they do not find on standard error (alsa-lib prints eight
// lines when there is no sound card; libwayland one when there is no
// session). The window says itself what it lacks, so they are kept quiet.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

volatile std::sig_atomic_t test_dump_asked = 0;
void ask_for_test_dump(int) {
    test_dump_asked = 1;
}

TypingKey typing_key_for(const SDL_Keysym& keysym) {
    switch (keysym.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return TypingKey::Return;
        case SDL_SCANCODE_BACKSPACE:
            return TypingKey::Backspace;
        case SDL_SCANCODE_ESCAPE:
            return TypingKey::Escape;
        case SDL_SCANCODE_TAB:
            return TypingKey::Tab;
        case SDL_SCANCODE_UP:
            return TypingKey::Up;
        case SDL_SCANCODE_DOWN:
            return TypingKey::Down;
        case SDL_SCANCODE_LEFT:
            return TypingKey::Left;
        case SDL_SCANCODE_RIGHT:
            return TypingKey::Right;
        case SDL_SCANCODE_HOME:
            return TypingKey::Home;
        case SDL_SCANCODE_END:
            return TypingKey::End;
        case SDL_SCANCODE_INSERT:
            return TypingKey::Insert;
        case SDL_SCANCODE_DELETE:
            return TypingKey::Delete;
        case SDL_SCANCODE_PAGEUP:
            return TypingKey::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return TypingKey::PageDown;
        case SDL_SCANCODE_F1:
            return TypingKey::F1;
        case SDL_SCANCODE_F2:
            return TypingKey::F2;
        case SDL_SCANCODE_F3:
            return TypingKey::F3;
        case SDL_SCANCODE_F4:
            return TypingKey::F4;
        case SDL_SCANCODE_F5:
            return TypingKey::F5;
        case SDL_SCANCODE_F6:
            return TypingKey::F6;
        case SDL_SCANCODE_F7:
            return TypingKey::F7;
        case SDL_SCANCODE_F8:
            return TypingKey::F8;
        case SDL_SCANCODE_F9:
            return TypingKey::F9;
        case SDL_SCANCODE_F10:
            return TypingKey::F10;
        default:
            break;
    }
    const SDL_Keycode sym = keysym.sym;
    if ((sym >= SDLK_a && sym <= SDLK_z) || sym == SDLK_LEFTBRACKET || sym == SDLK_BACKSLASH ||
        sym == SDLK_RIGHTBRACKET)
        return TypingKey::Letter;
    return TypingKey::None;
}

int ceil_div_int(int a, int b) {
    return (a + b - 1) / b;
}

// Whether the host has a graphics processor OpenGL can use: a DRI device,
// or NVIDIA's own.
bool host_has_gpu() {
    glob_t found{};
    const bool dri = ::glob("/dev/dri/*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    ::globfree(&found);
    return dri || ::access("/dev/nvidia0", F_OK) == 0;
}

// The OpenGL renderer string of an OpenGL renderer's context, else "".
std::string gl_renderer_name(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        std::strncmp(info.name, "opengl", 6) != 0)
        return {};
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace

SdlBackend::~SdlBackend() {
    if (audio_) SDL_CloseAudioDevice(audio_);
    if (latency_log_) std::fclose(latency_log_);
    if (surface_prescaled_) SDL_FreeSurface(surface_prescaled_);
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool SdlBackend::open() {
    // The program ignores CTRL+C; SDL must not turn SIGINT into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    bool video = false;
    {
        const QuietStderr quiet;
        video = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    if (!video) {
        report_no_display(SDL_GetError());
        return false;
    }
    // SDL falls back to drivers that show nothing when there is no display;
    // they count only when asked for by name (SDL_VIDEODRIVER).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        report_no_display(nullptr);
        return false;
    }

    WindowSize desktop{1280, 800};
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) desktop = {usable.w, usable.h};
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        frame_interval_us_ = 1000000 / mode.refresh_rate;
    const WindowSize size = first_window_size(desktop, picture_shape(aspect_4_3_));
    const DesktopPoint place = first_window_place({usable.x, usable.y}, desktop, size);
    window_ = SDL_CreateWindow(kWindowTitle, place.x, place.y, size.width, size.height,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) {
        report_no_display(SDL_GetError());
        return false;
    }
    set_window_icon(window_);
    const WindowSize minimum = picture_shape(aspect_4_3_);
    SDL_SetWindowMinimumSize(window_, minimum.width, minimum.height);
    // The graphics processor when there is one. OpenGL on a software
    // rasteriser costs many threads, memory and start-up time for what SDL's
    // own software renderer does better: without a device for it, OpenGL is
    // not even tried. A renderer the user asked for by name is taken as it is.
    const bool renderer_asked = SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
    if (renderer_asked || host_has_gpu()) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ && !renderer_asked && is_software_rasteriser(gl_renderer_name(renderer_))) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }
    // Without one the picture is drawn straight into the window's surface,
    // and only the rows that changed go to the display; SDL must not put
    // that surface on OpenGL itself.
    if (!renderer_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (renderer_) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     kScreenWidth, kScreenHeight);
        if (!texture_) return false;
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    } else if (!SDL_GetWindowSurface(window_)) {
        return false;
    }

    use_relative_mouse_ = driver && std::strcmp(driver, "wayland") == 0;
    // On X the rests wait on the display's connection itself, to the
    // microsecond and together with a child's terminal.
    host_fd_ = x_display_fd(window_);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();

    test_dump_path_ = SDL_getenv("PELA_WINDOW_TEST_DUMP");
    if (const char* latency = SDL_getenv("PELA_LATENCY_LOG"); latency && *latency)
        latency_log_ = std::fopen(latency, "w");
    if (test_dump_path_ && *test_dump_path_) std::signal(SIGUSR1, ask_for_test_dump);

    frame_.assign(kFramePixels, 0);
    video_ready_ = true;
    present_if_due(true);
    return true;
}

std::uint64_t SdlBackend::now_us() {
    return steady_now_us();
}

void SdlBackend::poll(PollKind kind) {
    if (!video_ready_) return;
    // A wait that is over goes on at once: a rest here would hold what the
    // program does next (the stroke it draws after its tick) until the
    // next tick or input.
    if (kind == PollKind::TickStop) return;
    if (title_until_us_ != 0 && now_us() >= title_until_us_) {
        title_until_us_ = 0;
        subtitle_shown_ = machine.window_subtitle;
        SDL_SetWindowTitle(window_, window_title().c_str());
    }
    // The undo history's step after each move.
    if (machine.title_notices != title_notices_shown_) {
        title_notices_shown_ = machine.title_notices;
        SDL_SetWindowTitle(window_,
                           (std::string(kWindowTitle) + " - " + machine.title_notice).c_str());
        title_until_us_ = now_us() + kTitleNoticeUs;
    }
    if (title_until_us_ == 0 && machine.window_subtitle != subtitle_shown_) {
        subtitle_shown_ = machine.window_subtitle;
        SDL_SetWindowTitle(window_, window_title().c_str());
    }
    end_notice_if_due();
    if (test_dump_asked) write_test_dump();
    const bool waiting_for_tick = kind == PollKind::Ticks && machine.timer_hooked;
    // A move that came after the program last read the pointer (while it
    // drew the last one, before this wait began) is read as soon as the
    // wait is over: its first tick comes now.
    // (No rest then: the wait is over.)
    if (waiting_for_tick &&
        (machine.mouse.x != machine.mouse.read_x || machine.mouse.y != machine.mouse.read_y) &&
        tick_on_move(now_us()))
        return;
    // Long without input, every read rests once the screen has stood still
    // for a while (an event still wakes it at once); while the user works,
    // only every so many reads do.
    const bool resting_idle = now_us() - last_input_us_ > kIdleAfterUs;
    if (!mouse_reads_.reads_host(kind == PollKind::Mouse)) return;
    if (frames_shown_ != frames_at_last_read_ || present_pending_) {
        frames_at_last_read_ = frames_shown_;
        reads_since_change_ = 0;
    }
    const int polls_per_rest = reads_per_rest(waiting_for_tick, resting_idle, reads_since_change_);
    ++reads_since_change_;
    ++polls_since_rest_;
    if (polls_since_rest_ < polls_per_rest && now_us() - last_pump_us_ < kPumpIntervalUs) return;
    const bool arrived = pump();
    const std::uint64_t now = now_us();
    last_pump_us_ = now;
    const std::uint64_t frames_at_pump = frames_shown_;
    if (arrived) {
        last_input_us_ = now;
        input_since_rest_ = true;
        polls_since_rest_ = 0;
        reads_since_change_ = 0;
        input_to_answer(now);
        return;
    }
    // A program that waits for its tick has given its whole answer.
    if (waiting_for_tick) answer_since_us_ = 0;
    if (!answer_shown(now)) {
        // The program is still answering the input: it reads on before any rest.
        polls_since_rest_ = 0;
        return;
    }
    // A child program's loop rests in wait_for_output, on its terminal and
    // the host together.
    if (machine.child_running) return;
    if (polls_since_rest_ < polls_per_rest) return;
    polls_since_rest_ = 0;

    // Nothing new: rest until the next host event, or for as long as
    // rest_timeout_us says.
    // Frames that answered the user's input are not the program's own: it
    // waits for more input as much as when it shows nothing new. (A late
    // part of its answer waits for the end of the rest: 10 ms at most while
    // the user works, less than a display frame.)
    RestInputs rest;
    rest.idle = resting_idle;
    rest.waiting = frames_shown_ == frames_shown_at_rest_ || input_since_rest_;
    input_since_rest_ = false;
    // Whatever it reads, a program that counts ticks is woken for the next.
    rest.counting_ticks = machine.timer_hooked;
    rest.now_us = now;
    rest.tick_base_us = machine.tick_base_us;
    rest.blink_shown = cursor_or_blink_shown();
    rest.present_pending = present_pending_;
    rest.present_due_us = present_due_us_;
    frames_shown_at_rest_ = frames_shown_;
    std::uint64_t rest_us = rest_timeout_us(rest);
    // A notice gives way on time even while nothing happens: the one wake it costs.
    for (const std::uint64_t until : {title_until_us_, notice_until_us_})
        if (until != 0) rest_us = std::min(rest_us, until - std::min(until, now));
    const std::uint64_t input_before = last_input_us_;
    // The host's queue was read just now: unless a frame went out since
    // (its reply may have brought events along), the rest need not read it again.
    rest_until_input(rest_us, -1, frames_shown_ == frames_at_pump);
    if (last_input_us_ != input_before)
        input_to_answer(last_input_us_);
    else
        present_if_due();
}

// New input is shown together with the program's answer to it (the position
// it prints, what it draws), in one frame rather than two: the frame waits
// until the program's reads of input bring no new change to the screen, and
// for kAnswerUs at the longest.
void SdlBackend::input_to_answer(std::uint64_t now) {
    if (answer_since_us_ == 0) answer_since_us_ = now;
    answer_known_ = false;
    answer_rounds_same_ = 0;
    if (now - answer_since_us_ >= kAnswerUs) answer_shown(now);
}

bool SdlBackend::answer_shown(std::uint64_t now) {
    if (answer_since_us_ != 0 && now - answer_since_us_ < kAnswerUs) {
        // Done when two rounds of reads (a pass of a loop) changed nothing
        // more on the screen.
        const ChangedRows& rows = changes_to_show(blink_on(now), pointer_in_frame());
        answer_rounds_same_ = answer_known_ && rows == answer_rows_ ? answer_rounds_same_ + 1 : 0;
        if (answer_rounds_same_ == 0) answer_rows_ = rows;
        answer_known_ = true;
        if (answer_rounds_same_ < kAnswerRounds) return false;
    }
    answer_since_us_ = 0;
    answer_known_ = false;
    answer_rounds_same_ = 0;
    present_if_due();
    return true;
}

const ChangedRows& SdlBackend::changes_to_show(bool blink, bool pointer) {
    // Worked out once for each state of the machine while it waits.
    if (machine.change_count != pending_change_ || blink != pending_blink_ ||
        pointer != pending_pointer_ || !pending_known_) {
        pending_rows_ = changes_.changed(machine, blink, pointer);
        pending_change_ = machine.change_count;
        pending_blink_ = blink;
        pending_pointer_ = pointer;
        pending_known_ = true;
    }
    return pending_rows_;
}

bool SdlBackend::wait_for_output(int fd, std::uint64_t rest_us) {
    if (!video_ready_) return Backend::wait_for_output(fd, rest_us);
    end_notice_if_due();
    present_if_due();
    // The child's output or the user's input ends the rest; else it lasts to
    // the next blink phase or frame, and no longer than kChildRestUs, so
    // that a child that ended without closing its terminal is seen. With
    // the terminal closed the child is about to end: the rest stays short.
    RestInputs rest;
    rest.idle = true;
    rest.waiting = true;
    rest.now_us = now_us();
    rest.blink_shown = cursor_or_blink_shown();
    rest.present_pending = present_pending_;
    rest.present_due_us = present_due_us_;
    std::uint64_t longest = fd >= 0 ? kChildRestUs : rest_us;
    for (const std::uint64_t until : {title_until_us_, notice_until_us_})
        if (until != 0) longest = std::min(longest, until - std::min(until, rest.now_us));
    const bool readable = rest_until_input(std::min(rest_timeout_us(rest), longest), fd);
    present_if_due();
    return readable;
}

bool SdlBackend::rest_until_input(std::uint64_t rest_us, int fd, bool host_read) {
    // A let-go that waits for its key's minimum hold must not wait long.
    if (!pending_.empty()) rest_us = std::min(rest_us, kPendingRestUs);
    bool readable = false;
    // Whether the host may have sent anything since its queue was last read.
    bool host_new = true;
    if (host_fd_ >= 0) {
        // Sends what is queued for the display and takes in what it sent, so
        // that an empty queue means nothing is on its way.
        if (!host_read) SDL_PumpEvents();
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
            pollfd ready[2] = {{host_fd_, POLLIN, 0}, {fd, POLLIN, 0}};
            const timespec timeout{static_cast<time_t>(rest_us / 1000000),
                                   static_cast<long>(rest_us % 1000000 * 1000)};
            const int got = ::ppoll(ready, fd >= 0 ? 2 : 1, &timeout, nullptr);
            if (got > 0 && fd >= 0) readable = ready[1].revents != 0;
            // Nothing came on the display's connection: reading its queue
            // again would find it empty.
            host_new = got < 0 || ready[0].revents != 0;
        }
    } else {
        // SDL's own wait counts whole milliseconds: the rest of a part is slept.
        const int whole_ms = static_cast<int>(rest_us / 1000);
        SDL_Event event;
        if (whole_ms > 0 && SDL_WaitEventTimeout(&event, whole_ms)) {
            pending_.push_back(event);
        } else if (rest_us % 1000 != 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(rest_us % 1000));
        }
    }
    const bool arrived = pump(host_new);
    last_pump_us_ = now_us();
    if (arrived) {
        last_input_us_ = last_pump_us_;
        input_since_rest_ = true;
        reads_since_change_ = 0;
    }
    if (fd >= 0 && !readable) {
        pollfd ready{fd, POLLIN, 0};
        readable = ::poll(&ready, 1, 0) > 0;
    }
    return readable;
}

bool SdlBackend::pump(bool read_host) {
    if (read_host) {
        SDL_PumpEvents();
        SDL_Event events[64];
        int count = 0;
        while ((count = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) >
               0)
            pending_.insert(pending_.end(), events, events + count);
    }
    bool applied = false;
    while (!pending_.empty()) {
        if (!apply(pending_.front())) break;
        pending_.pop_front();
        applied = true;
    }
    // The window may take its new shape some time after a window key: each
    // new place of the picture puts the host cursor back over its pixel.
    if (pointer_pinned()) {
        const SDL_Rect geometry = window_geometry();
        if (!SDL_RectEquals(&geometry, &pinned_geometry_)) {
            pinned_geometry_ = geometry;
            pinned_until_us_ = std::max(pinned_until_us_, now_us() + kPinAfterChangeUs);
            warp_host_cursor(true);
        }
    }
    return applied;
}

bool SdlBackend::apply(const SDL_Event& event) {
    const std::uint64_t now = now_us();
    switch (event.type) {
        case SDL_QUIT:
            machine.close_requested = true;
            break;
        case SDL_WINDOWEVENT:
            apply_window_event(event.window);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            prescaled_stale_ = true;
            present_if_due(true);
            break;
        case SDL_KEYDOWN:
            apply_key(event.key, true);
            break;
        case SDL_KEYUP: {
            const auto code = pc98_key_for(event.key.keysym.scancode);
            if (code && !release_hold_.may_release(now)) return false;
            apply_key(event.key, false);
            break;
        }
        case SDL_TEXTINPUT:
            type_bytes(dos_bytes_from_text(event.text.text));
            break;
        case SDL_MOUSEMOTION: {
            const std::uint64_t pointer_before = machine.pointer_changes;
            if (relative_active_)
                apply_relative_motion(event.motion.xrel, event.motion.yrel);
            else if (!use_relative_mouse_)
                apply_motion(event.motion.x, event.motion.y);
            if (machine.pointer_changes != pointer_before) tick_on_move(now);
            // Benchmarks: when a motion that moved the pointer came.
            if (latency_log_ && motion_since_us_ == 0 && machine.pointer_changes != pointer_before)
                motion_since_us_ = now;
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (!apply_button(event.button, true)) return false;
            break;
        case SDL_MOUSEBUTTONUP: {
            const int index = event.button.button == SDL_BUTTON_LEFT    ? 0
                              : event.button.button == SDL_BUTTON_RIGHT ? 1
                                                                        : -1;
            if (index >= 0 && !release_hold_.may_release(now)) return false;
            apply_button(event.button, false);
            break;
        }
        default:
            break;
    }
    return true;
}

bool SdlBackend::tick_on_move(std::uint64_t now) {
    // The tick's phase is free: a wait started anywhere between two ticks
    // of the 8253, so its first tick came after 0 to 10 ms. Here it comes
    // with the first move of the pointer, so that a loop that waits a tick
    // before it reads the pointer again (the freehand stroke) draws the move
    // as it comes; without a move, 10 ms after the wait began.
    if (!machine.timer_hooked || now < machine.tick_base_us) return false;
    if (now - machine.tick_base_us >= kTickUs) return false;
    machine.tick_base_us = now - kTickUs;
    return true;
}

void SdlBackend::apply_key(const SDL_KeyboardEvent& key, bool down) {
    const SDL_Scancode scancode = key.keysym.scancode;
    if (const int step = history_step_for(key.keysym)) {
        // The undo history's keys are the window's; they ask for a step only
        // while the drawing loop is at rest, and elsewhere do nothing.
        if (down && machine.at_rest) machine.history_request = step;
        return;
    }
    if (const WindowCommand command = doll_command_for(key.keysym); command != WindowCommandNone) {
        // The loops answer it at rest; the letter never reaches them.
        if (down && !key.repeat) machine.window_command = command;
        return;
    }
    if (is_window_key(scancode)) {
        const WindowKey* window_key = window_key_for(scancode, key.keysym.mod);
        if (!down || key.repeat || !window_key) return;
        switch (window_key->action) {
            case WindowAction::FullScreen:
                toggle_fullscreen();
                break;
            case WindowAction::Aspect:
                toggle_aspect();
                break;
            case WindowAction::IntegerOnly:
                toggle_integer_only();
                break;
            case WindowAction::SaveScreen:
                save_screen();
                break;
            case WindowAction::LetMouseGo:
                if (relative_active_) set_relative_mode(false);
                break;
        }
        return;
    }
    if (const auto code = pc98_key_for(scancode)) {
        if (!down) {
            release_key(*code);
        } else if (!key.repeat) {
            press_key(*code);
            release_hold_.pressed(now_us());
        }
    }
    if (!down) return;
    const TypingKey typing = typing_key_for(key.keysym);
    if (typing == TypingKey::None) return;
    const char letter = typing == TypingKey::Letter ? static_cast<char>(key.keysym.sym) : '\0';
    const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    type_bytes(typed_bytes_for_key(typing, letter, ctrl, machine.child_running));
}

void SdlBackend::save_screen() {
    // The picture as the user sees it, text plane included, without the
    // pointer or a notice.
    std::vector<std::uint32_t> frame(kFramePixels);
    compose_frame(machine, frame.data(), true, false);
    const std::string directory = screenshot_directory_ ? screenshot_directory_() : std::string();
    const ScreenshotResult saved = save_screenshot(directory, frame.data());
    if (saved.error.empty()) {
        // room: 76
        show_notice({tr("画面を保存しました"), saved.path});
    } else {
        // room: 76
        show_notice({std::string(tr("画面を保存できません: ")) + saved.error, saved.path});
        play_beep();
    }
}

void SdlBackend::show_notice(const std::vector<std::string>& lines) {
    auto rect_of = [](const ScreenNotice& notice) {
        return SDL_Rect{notice.x, notice.y, notice.width, notice.height};
    };
    const SDL_Rect before = rect_of(notice_);
    notice_ = make_screen_notice(lines);
    const SDL_Rect after = rect_of(notice_);
    if (before.w > 0)
        SDL_UnionRect(&before, &after, &notice_redraw_);
    else
        notice_redraw_ = after;
    notice_until_us_ = now_us() + kNoticeUs;
    const std::string title = std::string(kWindowTitle) + " - " + notice_.lines.front();
    SDL_SetWindowTitle(window_, title.c_str());
    // The title gives way with it: one wake for both.
    title_until_us_ = notice_until_us_;
    present_if_due();
}

void SdlBackend::end_notice_if_due() {
    if (notice_until_us_ == 0 || now_us() < notice_until_us_) return;
    notice_until_us_ = 0;
    // The frame under it is composed again from the machine, and shown at once.
    const SDL_Rect gone{notice_.x, notice_.y, notice_.width, notice_.height};
    if (notice_redraw_.w > 0)
        SDL_UnionRect(&notice_redraw_, &gone, &notice_redraw_);
    else
        notice_redraw_ = gone;
    notice_ = ScreenNotice{};
    present_if_due();
}

void SdlBackend::apply_motion(int window_x, int window_y) {
    // Motion from before the window took its new shape points elsewhere.
    if (pointer_pinned()) return;
    const PicturePoint point = window_to_picture(window_layout(), window_x, window_y);
    // Over the picture the program's pointer stands for the host cursor; over
    // the border the host cursor shows, so that the window can be left.
    show_host_cursor(!point.inside);
    const int from_x = machine.mouse.x, from_y = machine.mouse.y;
    move_mouse_to(point.x, point.y);
    press_after_jump_.moved(from_x, from_y, machine.mouse.x, machine.mouse.y, now_us());
    // The program confines the pointer: the host cursor stays with it.
    if (point.inside && (machine.mouse.x != point.x || machine.mouse.y != point.y))
        warp_host_cursor();
}

void SdlBackend::apply_relative_motion(int dx, int dy) {
    const PictureLayout layout = window_layout();
    relative_x_ += dx * double{kScreenWidth} / layout.width;
    relative_y_ += dy * double{kScreenHeight} / layout.height;
    const int step_x = static_cast<int>(relative_x_);
    const int step_y = static_cast<int>(relative_y_);
    relative_x_ -= step_x;
    relative_y_ -= step_y;
    if (step_x != 0 || step_y != 0)
        move_mouse_to(machine.mouse.x + step_x, machine.mouse.y + step_y);
}

bool SdlBackend::apply_button(const SDL_MouseButtonEvent& button, bool down) {
    if (button.button != SDL_BUTTON_LEFT && button.button != SDL_BUTTON_RIGHT) return true;
    if (use_relative_mouse_ && !relative_active_) {
        // A click into the window takes the mouse again; the click itself is not the program's.
        if (down) set_relative_mode(true);
        return true;
    }
    if (!relative_active_) {
        // A press on the border is the window's, never the program's; one
        // that started on the picture is let go wherever it ends.
        if (down && !window_to_picture(window_layout(), button.x, button.y).inside) return true;
        apply_motion(button.x, button.y);
        // The pointer is at the press's place now; a press right after a
        // jump waits there.
        if (down && !press_after_jump_.may_press(now_us())) return false;
    }
    const bool left = button.button == SDL_BUTTON_LEFT;
    if (down) release_hold_.pressed(now_us());
    set_mouse_buttons(left ? down : machine.mouse.left, left ? machine.mouse.right : down);
    return true;
}

void SdlBackend::apply_window_event(const SDL_WindowEvent& window) {
    switch (window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Whatever was held while the focus went counts as let go.
            release_all_input();
            release_hold_.clear();
            has_focus_ = false;
            set_relative_mode(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            has_focus_ = true;
            if (use_relative_mouse_) set_relative_mode(true);
            break;
        case SDL_WINDOWEVENT_LEAVE:
            // Outside the window, as over its border, the pointer is not drawn.
            if (!use_relative_mouse_ && !pointer_pinned()) show_host_cursor(true);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            machine.close_requested = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            present_if_due(true);
            break;
        default:
            break;
    }
}

void SdlBackend::show_host_cursor(bool shown) {
    if (shown == host_cursor_shown_) return;
    host_cursor_shown_ = shown;
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlBackend::cursor_or_blink_shown() const {
    if (!machine.text_shown) return false;
    if (machine.text.cursor_visible) return true;
    for (const TextCell& cell : machine.text.cells)
        if (cell.blink && cell.ch != U' ') return true;
    return false;
}

bool SdlBackend::pointer_in_frame() const {
    return !host_cursor_shown_ && pointer_seen_.shown(machine.mouse);
}

bool SdlBackend::blink_on(std::uint64_t now) const {
    return (now / kBlinkHalfPeriodUs) % 2 == 0;
}

void SdlBackend::present_if_due(bool force) {
    if (!video_ready_) return;
    const std::uint64_t now = now_us();
    const bool blink = blink_on(now);
    const bool pointer = pointer_in_frame();
    if (force) window_stale_ = true;
    const bool notice_changed = notice_redraw_.w > 0;
    const bool machine_changed = machine.change_count != composed_change_ ||
                                 blink != composed_blink_ || pointer != composed_pointer_ ||
                                 notice_changed;
    if (!machine_changed && !window_stale_) return;
    ChangedRows rows;
    if (machine_changed) {
        // Only the rows that differ from the frame shown are composed and
        // shown. A cheap frame (the pointer moved, a few rows changed) goes
        // out at once, so that motion shows without waiting for the refresh;
        // bigger ones keep to the refresh's rate.
        rows = changes_to_show(blink, pointer);
        // Where a notice came or went, the frame is composed again.
        if (notice_changed)
            mark_changed(rows, notice_redraw_.y, notice_redraw_.y + notice_redraw_.h,
                         notice_redraw_.x, notice_redraw_.x + notice_redraw_.w);
        const std::uint64_t gap =
            changed_pixels(rows) <= kCheapFramePixels ? kCheapFrameGapUs : frame_interval_us_;
        // A frame that would only take the pointer away or bring it back
        // waits until the pointer has kept that state for a refresh: a loop
        // that hides it while it draws (a stroke) shows it again at once,
        // and then neither frame is needed.
        if (machine.pointer_changes != toggle_changes_) {
            toggle_changes_ = machine.pointer_changes;
            toggle_since_us_ = now;
        }
        const std::uint64_t toggle_due = toggle_since_us_ + frame_interval_us_;
        if (!window_stale_ && rows.pointer_toggled_only && now < toggle_due) {
            present_pending_ = true;
            present_due_us_ = std::max(toggle_due, last_present_us_ + gap);
            return;
        }
        if (!window_stale_ && now - last_present_us_ < gap) {
            present_pending_ = true;
            present_due_us_ = last_present_us_ + gap;
            return;
        }
        composed_change_ = machine.change_count;
        composed_blink_ = blink;
        composed_pointer_ = pointer;
        present_pending_ = false;
        changes_.remember(machine, blink, pointer);
        pending_known_ = false;
        pointer_seen_.frame_sent(machine.mouse);
        // Hidden now, and kept hidden: the pointer leaves with a later frame.
        if (pointer && !pointer_in_frame()) {
            present_pending_ = true;
            present_due_us_ = now + frame_interval_us_;
        }
        for_each_run_of_rows(rows, [&](int first, int end, int from, int to) {
            compose_frame_rows(machine, frame_.data(), first, end, blink, pointer, from, to);
        });
        // The notice lies over whatever was composed under it.
        if (!notice_.empty()) paint_screen_notice(notice_, frame_.data());
        notice_redraw_ = SDL_Rect{};
        if (texture_)
            for_each_rectangle(rows, [&](int first, int end, int from, int to) {
                const SDL_Rect changed{from, first, to - from, end - first};
                SDL_UpdateTexture(texture_, &changed, frame_.data() + first * kScreenWidth + from,
                                  kScreenWidth * 4);
            });
        if (rows.count > 0) prescaled_stale_ = true;
    }
    if (rows.count == 0 && !window_stale_) return;
    if (renderer_)
        draw_window();
    else
        draw_surface(rows);
    window_stale_ = false;
    ++frames_shown_;
    if (latency_log_ && motion_since_us_ != 0) {
        // Benchmarks only: how long the first motion since the last frame
        // waited to be shown, in microseconds, a line each.
        std::fprintf(latency_log_, "%llu\n",
                     static_cast<unsigned long long>(now_us() - motion_since_us_));
        if (frames_shown_ % 32 == 0) std::fflush(latency_log_);
        motion_since_us_ = 0;
    }
    // Frames keep to the refresh's own beat: the next one is due one
    // interval after this one was due, not after it went out.
    const std::uint64_t due = last_present_us_ + frame_interval_us_;
    last_present_us_ = now >= due && now - due < frame_interval_us_ ? due : now;
}

std::uint32_t SdlBackend::current_border_color() const {
    // The border shows where the picture ends: never the picture's color 0.
    const PaletteLevels& level = machine.palette[0];
    const std::uint32_t color0 = machine.graphics_shown && machine.graphics_mode
                                     ? (level.r * 17u) << 16 | (level.g * 17u) << 8 | level.b * 17u
                                     : 0u;
    return border_color(color0);
}

void SdlBackend::draw_surface(const ChangedRows& rows) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    const PictureLayout layout =
        choose_layout({surface->w, surface->h}, picture_shape(aspect_4_3_), integer_only_);
    const std::uint32_t border = current_border_color();
    // The window is drawn whole when its surface, the picture's place or the
    // border changed; else only the rows that changed, and only they go to
    // the display.
    const bool whole = window_stale_ || surface != drawn_surface_ || !(layout == drawn_layout_) ||
                       border != drawn_border_;
    drawn_surface_ = surface;
    drawn_layout_ = layout;
    drawn_border_ = border;
    const SDL_Rect picture = to_rect(layout);
    if (whole) {
        const Uint32 fill =
            SDL_MapRGB(surface->format, border >> 16 & 0xFF, border >> 8 & 0xFF, border & 0xFF);
        SDL_Rect sides[4];
        const int count = border_rects(layout, surface->w, surface->h, sides);
        if (count > 0) SDL_FillRects(surface, sides, count, fill);
    }
    std::vector<SDL_Rect>& damage = damage_;
    damage.clear();
    const bool direct = !layout.fractional && layout.width % kScreenWidth == 0 &&
                        (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                         surface->format->format == SDL_PIXELFORMAT_ARGB8888);
    if (direct) {
        // Only the rectangles that changed (a pointer move: the arrow's old
        // and new places) are scaled and sent.
        auto draw_rows = [&](int first, int end, int from, int to) {
            const SDL_Rect band = scale_rows_into(surface, layout, first, end, from, to);
            if (band.h > 0) damage.push_back(band);
        };
        if (whole)
            draw_rows(0, kScreenHeight, 0, kScreenWidth);
        else
            for_each_rectangle(rows, draw_rows);
    } else {
        // A fractional fit or an unusual surface: the picture is drawn whole
        // through SDL's scaling (sharp: whole-pixel upscale, then linear).
        draw_picture_scaled(surface, layout);
        damage.push_back(picture);
    }
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else if (!damage.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, damage.data(), static_cast<int>(damage.size()));
    }
}

SDL_Rect SdlBackend::scale_rows_into(SDL_Surface* surface, const PictureLayout& layout, int first,
                                     int end, int from, int to) {
    // Window row r shows picture row r * height / 400 (the 4:3 shape
    // stretches rows unevenly); each pixel is repeated `across` times.
    const int across = layout.width / kScreenWidth;
    const int top = ceil_div_int(first * layout.height, kScreenHeight);
    const int bottom = ceil_div_int(end * layout.height, kScreenHeight);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    const std::uint32_t* previous_source = nullptr;
    std::uint32_t* previous_target = nullptr;
    for (int r = top; r < bottom; ++r) {
        const int source_row = r * kScreenHeight / layout.height;
        const std::uint32_t* source = frame_.data() + source_row * kScreenWidth;
        auto* target = reinterpret_cast<std::uint32_t*>(pixels + (layout.y + r) * surface->pitch) +
                       layout.x + from * across;
        if (source == previous_source) {
            std::memcpy(target, previous_target, static_cast<std::size_t>(to - from) * across * 4);
        } else {
            for (int x = from; x < to; ++x)
                std::fill_n(target + (x - from) * across, across, source[x]);
            previous_source = source;
            previous_target = target;
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return SDL_Rect{layout.x + from * across, layout.y + top, (to - from) * across, bottom - top};
}

void SdlBackend::draw_picture_scaled(SDL_Surface* surface, const PictureLayout& layout) {
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
        frame_.data(), kScreenWidth, kScreenHeight, 32, kScreenWidth * 4, SDL_PIXELFORMAT_RGB888);
    if (!frame) return;
    SDL_Rect target = to_rect(layout);
    const int wide = kScreenWidth * layout.prescale_x, tall = kScreenHeight * layout.prescale_y;
    if (layout.fractional && surface->format->format == SDL_PIXELFORMAT_RGB888) {
        if (!surface_prescaled_ || surface_prescaled_->w != wide || surface_prescaled_->h != tall) {
            if (surface_prescaled_) SDL_FreeSurface(surface_prescaled_);
            surface_prescaled_ =
                SDL_CreateRGBSurfaceWithFormat(0, wide, tall, 32, SDL_PIXELFORMAT_RGB888);
        }
        if (surface_prescaled_) {
            SDL_BlitScaled(frame, nullptr, surface_prescaled_, nullptr);
            SDL_SoftStretchLinear(surface_prescaled_, nullptr, surface, &target);
            SDL_FreeSurface(frame);
            return;
        }
    }
    SDL_BlitScaled(frame, nullptr, surface, &target);
    SDL_FreeSurface(frame);
}

bool SdlBackend::prepare_prescaled(const PictureLayout& layout) {
    if (!SDL_RenderTargetSupported(renderer_)) return false;
    if (!prescaled_ || prescaled_x_ != layout.prescale_x || prescaled_y_ != layout.prescale_y) {
        if (surface_prescaled_) SDL_FreeSurface(surface_prescaled_);
        surface_prescaled_ = nullptr;  // else the destructor frees it again
        if (prescaled_) SDL_DestroyTexture(prescaled_);
        prescaled_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                              kScreenWidth * layout.prescale_x, kScreenHeight * layout.prescale_y);
        prescaled_x_ = layout.prescale_x;
        prescaled_y_ = layout.prescale_y;
        prescaled_stale_ = true;
        if (!prescaled_) return false;
        SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    }
    if (prescaled_stale_) {
        SDL_SetRenderTarget(renderer_, prescaled_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        prescaled_stale_ = false;
    }
    return true;
}

void SdlBackend::draw_window() {
    const PictureLayout layout = output_layout();
    SDL_Texture* source = layout.fractional && prepare_prescaled(layout) ? prescaled_ : texture_;
    const std::uint32_t border = current_border_color();
    // The frame behind the one shown holds nothing that can be kept: the
    // border is filled again, but only the border, the picture covers the rest.
    int output_w = 0, output_h = 0;
    SDL_GetRendererOutputSize(renderer_, &output_w, &output_h);
    SDL_Rect sides[4];
    const int count = border_rects(layout, output_w, output_h, sides);
    if (count > 0) {
        SDL_SetRenderDrawColor(renderer_, border >> 16 & 0xFF, border >> 8 & 0xFF, border & 0xFF,
                               255);
        SDL_RenderFillRects(renderer_, sides, count);
    }
    const SDL_Rect rect = to_rect(layout);
    SDL_RenderCopy(renderer_, source, nullptr, &rect);
    SDL_RenderPresent(renderer_);
}

PictureLayout SdlBackend::window_layout() const {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return choose_layout({width, height}, picture_shape(aspect_4_3_), integer_only_);
}

SDL_Rect SdlBackend::window_geometry() const {
    SDL_Rect geometry{};
    SDL_GetWindowPosition(window_, &geometry.x, &geometry.y);
    SDL_GetWindowSize(window_, &geometry.w, &geometry.h);
    return geometry;
}

PictureLayout SdlBackend::output_layout() const {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    return choose_layout({width, height}, picture_shape(aspect_4_3_), integer_only_);
}

void SdlBackend::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    keep_pointer_pixel(true);
}

void SdlBackend::toggle_aspect() {
    const PictureLayout before = window_layout();
    aspect_4_3_ = !aspect_4_3_;
    const WindowSize shape = picture_shape(aspect_4_3_);
    SDL_SetWindowMinimumSize(window_, shape.width, shape.height);
    // A plain window takes the new shape at the same scale.
    const bool resize = !fullscreen_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED);
    if (resize) {
        const int scale = std::max(1, before.width / kScreenWidth);
        SDL_SetWindowSize(window_, shape.width * scale, shape.height * scale);
    }
    keep_pointer_pixel(resize);
}

void SdlBackend::toggle_integer_only() {
    integer_only_ = !integer_only_;
    keep_pointer_pixel(false);
}

void SdlBackend::keep_pointer_pixel(bool window_resizes) {
    present_if_due(true);
    // Over the border the host cursor is the user's: it stays where it is.
    if (use_relative_mouse_ || host_cursor_shown_) return;
    if (window_resizes) {
        pinned_until_us_ = now_us() + kPinUs;
        pinned_geometry_ = window_geometry();
    }
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    std::erase_if(pending_, [](const SDL_Event& e) { return e.type == SDL_MOUSEMOTION; });
    warp_host_cursor(true);
}

bool SdlBackend::pointer_pinned() const {
    return steady_now_us() < pinned_until_us_;
}

void SdlBackend::set_relative_mode(bool on) {
    if (on == relative_active_) return;
    if (on && !has_focus_) return;
    relative_active_ = SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0 && on;
    relative_x_ = relative_y_ = 0;
}

void SdlBackend::pointer_moved_by_program() {
    if (!video_ready_) return;
    // Host motion from before the move would carry the pointer back.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    std::erase_if(pending_, [](const SDL_Event& e) { return e.type == SDL_MOUSEMOTION; });
    warp_host_cursor();
}

void SdlBackend::warp_host_cursor(bool even_without_focus) {
    if (use_relative_mouse_) return;
    if (!even_without_focus && SDL_GetMouseFocus() != window_) return;
    const WindowPoint point = picture_to_window(window_layout(), machine.mouse.x, machine.mouse.y);
    SDL_WarpMouseInWindow(window_, point.x, point.y);
}

void SdlBackend::write_test_dump() {
    test_dump_asked = 0;
    if (!test_dump_path_ || !*test_dump_path_) return;
    const std::string partial = std::string(test_dump_path_) + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (!file) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    const PictureLayout layout = window_layout();
    std::fprintf(file, "window %d %d\n", width, height);
    std::fprintf(file, "picture %d %d %d %d %s\n", layout.x, layout.y, layout.width, layout.height,
                 layout.fractional ? "fractional" : "whole");
    std::fprintf(file, "pointer %d %d %s\n", machine.mouse.x, machine.mouse.y,
                 composed_pointer_ ? "drawn" : "hidden");
    std::fprintf(file, "host-cursor %s\n", SDL_ShowCursor(SDL_QUERY) ? "shown" : "hidden");
    for (int row = 0; row < kTextRows; ++row)
        std::fprintf(file, "text %d %s\n", row, machine.text.row_text(row).c_str());
    for (const std::string& line : notice_.lines) std::fprintf(file, "notice %s\n", line.c_str());
    // Every pixel of the shown page that is not colour 0, as x y colour.
    const auto& planes = machine.pages[machine.display_page].planes;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const int byte = y * (kScreenWidth / 8) + x / 8;
            const int bit = 7 - x % 8;
            int color = 0;
            for (int p = 0; p < kPlaneCount; ++p) color |= ((planes[p][byte] >> bit) & 1) << p;
            if (color != 0) std::fprintf(file, "pixel %d %d %d\n", x, y, color);
        }
    const bool written = std::fclose(file) == 0;
    if (written) std::rename(partial.c_str(), test_dump_path_);
}

void SdlBackend::beep() {
    play_beep();
}

void SdlBackend::play_beep() {
    if (audio_failed_) return;
    if (!audio_) {
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        // Without a sound device the beep is silence, and nothing is printed.
        const QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
            (audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE)) == 0) {
            audio_failed_ = true;
            return;
        }
        audio_rate_ = have.freq;
        SDL_PauseAudioDevice(audio_, 0);
    }
    // A burst of bells queues one tone, not a long one.
    if (SDL_GetQueuedAudioSize(audio_) > 0) return;
    const int samples = audio_rate_ * kBeepMs / 1000;
    const int half_wave = std::max(1, audio_rate_ / (2 * kBeepHz));
    std::vector<std::int16_t> tone(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) tone[i] = (i / half_wave) % 2 ? -3000 : 3000;
    SDL_QueueAudio(audio_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(std::int16_t)));
}

}  // namespace pela
