#include "platform/sdl/sdl_backend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/compositor.h"
#include "platform/sdl/sdl_key_table.h"
#include "platform/sdl/typed_keys.h"
#include "platform/virtual_machine.h"

namespace pela {

namespace {

constexpr std::uint64_t kBlinkHalfPeriodUs = 500000;
constexpr std::uint64_t kTickUs = 10000;
// Rests between polls that bring nothing: short while the user is at work,
// longer once nothing has come for a while. New input ends any rest at once.
constexpr int kActiveRestMs = 1;
constexpr int kIdleRestMs = 10;
constexpr std::uint64_t kIdleAfterUs = 250000;
// One pass of a program loop reads its input some 20 to 40 times. Resting on
// every read that finds nothing new made a pass last 40 ms; resting once every
// so many reads keeps a pass near 1 ms while the CPU still rests.
constexpr int kPollsPerRest = 24;
// Within a pass the host's queue is looked at no more often than this.
constexpr std::uint64_t kPumpIntervalUs = 500;
constexpr int kBeepHz = 2000;
constexpr int kBeepMs = 100;

SDL_Rect letterbox(int width, int height, int content_width, int content_height) {
    SDL_Rect rect{0, 0, content_width, content_height};
    if (width <= 0 || height <= 0) return rect;
    const int scale = std::min(width / content_width, height / content_height);
    if (scale >= 1) {
        rect.w = content_width * scale;
        rect.h = content_height * scale;
    } else {  // a window smaller than the picture: fit it, not whole pixels
        const double fit = std::min(static_cast<double>(width) / content_width,
                                    static_cast<double>(height) / content_height);
        rect.w = std::max(1, static_cast<int>(content_width * fit));
        rect.h = std::max(1, static_cast<int>(content_height * fit));
    }
    rect.x = (width - rect.w) / 2;
    rect.y = (height - rect.h) / 2;
    return rect;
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

}  // namespace

SdlBackend::~SdlBackend() {
    if (audio_) SDL_CloseAudioDevice(audio_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool SdlBackend::open() {
    // The program ignores CTRL+C; SDL must not turn SIGINT into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    // SDL falls back to drivers that show nothing when there is no display;
    // they count only when asked for by name (SDL_VIDEODRIVER).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }

    int scale = 2;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        if (mode.w < kScreenWidth * 2 + 64 || mode.h < kScreenHeight * 2 + 96) scale = 1;
        if (mode.refresh_rate > 0) frame_interval_us_ = 1000000 / mode.refresh_rate;
    }
    window_ = SDL_CreateWindow("PELA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
    if (!window_) return false;
    SDL_SetWindowMinimumSize(window_, kScreenWidth / 2, kScreenHeight / 2);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
    if (!texture_) return false;

    use_relative_mouse_ = driver && std::strcmp(driver, "wayland") == 0;
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();

    frame_.assign(kFramePixels, 0);
    shown_.assign(kFramePixels, 0xFF000000u);  // matches no frame: the first one is shown
    video_ready_ = true;
    draw_window();
    return true;
}

std::uint64_t SdlBackend::now_us() {
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
}

void SdlBackend::poll(PollKind kind) {
    if (!video_ready_) return;
    const bool waiting_for_tick = kind == PollKind::Ticks && machine.timer_hooked;
    // Long without input, every read rests (an event still wakes it at once);
    // while the user works, only every so many reads do.
    const bool resting_idle = now_us() - last_input_us_ > kIdleAfterUs && !machine.child_running;
    const int polls_per_rest = (resting_idle || waiting_for_tick) ? 1 : kPollsPerRest;
    // The program reads x, y and the buttons one after the other: up to four
    // reads in a row come from one reading of the host's mouse, so a fast
    // stroke never pairs a new x with an old y. A loop that reads nothing but
    // the mouse still sees every fifth read bring new input.
    mouse_reads_in_row_ = kind == PollKind::Mouse ? mouse_reads_in_row_ + 1 : 0;
    if (mouse_reads_in_row_ >= 2 && mouse_reads_in_row_ <= 4) return;
    if (mouse_reads_in_row_ > 4) mouse_reads_in_row_ = 1;
    ++polls_since_rest_;
    if (polls_since_rest_ < polls_per_rest && now_us() - last_pump_us_ < kPumpIntervalUs) return;
    const bool arrived = pump();
    last_pump_us_ = now_us();
    present_if_due();
    const std::uint64_t now = now_us();
    if (arrived) {
        last_input_us_ = now;
        polls_since_rest_ = 0;
        return;
    }
    if (polls_since_rest_ < polls_per_rest) return;
    polls_since_rest_ = 0;

    // Nothing new: rest until the next host event, or briefly. A program
    // counting ticks rests no longer than to its next tick.
    // A child program's output is read between polls: keep the rests short.
    int timeout_ms = resting_idle ? kIdleRestMs : kActiveRestMs;
    if (kind == PollKind::Ticks && machine.timer_hooked && now >= machine.tick_base_us) {
        const std::uint64_t left_us = kTickUs - (now - machine.tick_base_us) % kTickUs;
        timeout_ms = static_cast<int>(std::clamp<std::uint64_t>((left_us + 999) / 1000, 1, 10));
    } else if (cursor_or_blink_shown()) {
        // The blink phase turns every half period: be awake for it.
        const std::uint64_t left_us = kBlinkHalfPeriodUs - now % kBlinkHalfPeriodUs;
        timeout_ms = std::min(timeout_ms, static_cast<int>((left_us + 999) / 1000));
    }
    if (present_pending_) {
        const std::uint64_t due = last_present_us_ + frame_interval_us_;
        const int until_due_ms = due > now ? static_cast<int>((due - now + 999) / 1000) : 0;
        timeout_ms = std::min(timeout_ms, std::max(until_due_ms, 1));
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms)) {
        pending_.push_back(event);
        if (pump()) last_input_us_ = now_us();
    }
    present_if_due();
}

bool SdlBackend::pump() {
    SDL_PumpEvents();
    SDL_Event events[64];
    int count = 0;
    while ((count = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
        pending_.insert(pending_.end(), events, events + count);
    bool applied = false;
    while (!pending_.empty()) {
        if (!apply(pending_.front())) break;
        pending_.pop_front();
        applied = true;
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
        case SDL_MOUSEMOTION:
            if (relative_active_)
                apply_relative_motion(event.motion.xrel, event.motion.yrel);
            else if (!use_relative_mouse_)
                apply_motion(event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            apply_button(event.button, true);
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

void SdlBackend::apply_key(const SDL_KeyboardEvent& key, bool down) {
    const SDL_Scancode scancode = key.keysym.scancode;
    // The window's own keys, never seen by the program.
    if (scancode == SDL_SCANCODE_F11 || scancode == SDL_SCANCODE_F12) {
        if (down && !key.repeat)
            scancode == SDL_SCANCODE_F11 ? toggle_fullscreen() : toggle_aspect();
        return;
    }
    if (scancode == SDL_SCANCODE_SCROLLLOCK) {
        if (down && relative_active_) set_relative_mode(false);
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

void SdlBackend::apply_motion(int window_x, int window_y) {
    const SDL_Rect rect = picture_rect();
    const int x = static_cast<int>(std::floor((window_x - rect.x) * double{kScreenWidth} / rect.w));
    const int y =
        static_cast<int>(std::floor((window_y - rect.y) * double{kScreenHeight} / rect.h));
    const bool inside = x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
    // Over the picture the program's pointer stands for the host cursor; over
    // the border the host cursor shows, so that the window can be left.
    if (inside == host_cursor_shown_) {
        host_cursor_shown_ = !inside;
        SDL_ShowCursor(host_cursor_shown_ ? SDL_ENABLE : SDL_DISABLE);
    }
    move_mouse_to(x, y);
    // The program confines the pointer: the host cursor stays with it.
    if (inside && (machine.mouse.x != x || machine.mouse.y != y)) warp_host_cursor();
}

void SdlBackend::apply_relative_motion(int dx, int dy) {
    const SDL_Rect rect = picture_rect();
    relative_x_ += dx * double{kScreenWidth} / rect.w;
    relative_y_ += dy * double{kScreenHeight} / rect.h;
    const int step_x = static_cast<int>(relative_x_);
    const int step_y = static_cast<int>(relative_y_);
    relative_x_ -= step_x;
    relative_y_ -= step_y;
    if (step_x != 0 || step_y != 0)
        move_mouse_to(machine.mouse.x + step_x, machine.mouse.y + step_y);
}

void SdlBackend::apply_button(const SDL_MouseButtonEvent& button, bool down) {
    if (button.button != SDL_BUTTON_LEFT && button.button != SDL_BUTTON_RIGHT) return;
    if (use_relative_mouse_ && !relative_active_) {
        // A click into the window takes the mouse again; the click itself is not the program's.
        if (down) set_relative_mode(true);
        return;
    }
    if (!relative_active_) apply_motion(button.x, button.y);
    const bool left = button.button == SDL_BUTTON_LEFT;
    if (down) release_hold_.pressed(now_us());
    set_mouse_buttons(left ? down : machine.mouse.left, left ? machine.mouse.right : down);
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

bool SdlBackend::cursor_or_blink_shown() const {
    if (!machine.text_shown) return false;
    if (machine.text.cursor_visible) return true;
    for (const TextCell& cell : machine.text.cells)
        if (cell.blink && cell.ch != U' ') return true;
    return false;
}

bool SdlBackend::blink_on(std::uint64_t now) const {
    return (now / kBlinkHalfPeriodUs) % 2 == 0;
}

void SdlBackend::present_if_due(bool force) {
    if (!video_ready_) return;
    const std::uint64_t now = now_us();
    const bool blink = blink_on(now);
    if (machine.change_count != composed_change_ || blink != composed_blink_) {
        if (!force && now - last_present_us_ < frame_interval_us_) {
            present_pending_ = true;
            return;
        }
        compose_frame(machine, frame_.data(), blink);
        composed_change_ = machine.change_count;
        composed_blink_ = blink;
        present_pending_ = false;
        // Many changes leave the screen as it was (the info window rewritten
        // with the same text): only a different frame goes to the window.
        if (frame_ != shown_) {
            SDL_UpdateTexture(texture_, nullptr, frame_.data(), kScreenWidth * 4);
            std::swap(frame_, shown_);
            force = true;
        }
    }
    if (!force) return;
    draw_window();
    last_present_us_ = now;
}

void SdlBackend::draw_window() {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const SDL_Rect rect = letterbox(width, height, kScreenWidth, content_height());
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &rect);
    SDL_RenderPresent(renderer_);
}

SDL_Rect SdlBackend::picture_rect() const {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return letterbox(width, height, kScreenWidth, content_height());
}

void SdlBackend::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    present_if_due(true);
}

void SdlBackend::toggle_aspect() {
    const SDL_Rect before = picture_rect();
    aspect_4_3_ = !aspect_4_3_;
    // A plain window takes the new shape at the same scale.
    if (!fullscreen_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED)) {
        const int scale = std::max(1, before.w / kScreenWidth);
        SDL_SetWindowSize(window_, kScreenWidth * scale, content_height() * scale);
    }
    present_if_due(true);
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

void SdlBackend::warp_host_cursor() {
    if (use_relative_mouse_ || SDL_GetMouseFocus() != window_) return;
    const SDL_Rect rect = picture_rect();
    const int x = rect.x + static_cast<int>((machine.mouse.x + 0.5) * rect.w / kScreenWidth);
    const int y = rect.y + static_cast<int>((machine.mouse.y + 0.5) * rect.h / kScreenHeight);
    SDL_WarpMouseInWindow(window_, x, y);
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
