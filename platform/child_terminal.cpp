#include "platform/child_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/host_files.h"
#include "platform/texts.h"
#include "platform/virtual_machine.h"

extern char** environ;

namespace pela {

namespace {

// How long one pass of the child loop rests at most when the child is silent
// (the window rests longer: until the child writes or the user types).
constexpr std::uint64_t kRestUs = 3000;

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string lower_case(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The command in one directory ("" for the current one), or nothing.
std::optional<std::string> find_in_directory(const std::string& directory,
                                             const std::string& name) {
    std::string joined = directory;
    if (!joined.empty() && joined.back() != '/') joined.push_back('/');
    // The current directory is named explicitly, so that the path is never
    // searched again by anyone.
    const std::string prefix = joined.empty() ? "./" : joined;
    for (const std::string& spelling : {name, lower_case(name)})
        if (is_executable_file(prefix + spelling)) return prefix + spelling;
    if (auto found = find_existing_file(directory, name)) {
        const std::string path = joined.empty() ? "./" + *found : *found;
        if (is_executable_file(path)) return path;
    }
    return std::nullopt;
}

// The UTF-8 form of one typed byte: the half-width katakana bytes of the DOS
// buffer become their characters, everything else goes as it is.
void append_typed_byte(std::string& out, std::uint8_t byte) {
    if (byte >= 0xA1 && byte <= 0xDF) {
        append_utf8(out, static_cast<char32_t>(0xFF61 + (byte - 0xA1)));
    } else {
        out.push_back(static_cast<char>(byte));
    }
}

std::uint8_t text_color_of_rgb(int red, int green, int blue) {
    return static_cast<std::uint8_t>((blue >= 128 ? 1 : 0) | (red >= 128 ? 2 : 0) |
                                     (green >= 128 ? 4 : 0));
}

// The TextColor of a terminal colour, or -1 for the default colour.
int text_color_of(const VTermScreen* screen, VTermColor color, bool background) {
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&color) : VTERM_COLOR_IS_DEFAULT_FG(&color))
        return -1;
    if (VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx < 16)
        return text_color_of_ansi(color.indexed.idx);
    vterm_screen_convert_color_to_rgb(screen, &color);
    return text_color_of_rgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

int on_settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<ChildTerminal*>(user)->set_cursor_visible(value->boolean);
    return 1;
}

int on_bell(void* user) {
    static_cast<ChildTerminal*>(user)->ring_bell();
    return 1;
}

void on_output(const char* bytes, std::size_t length, void* user) {
    static_cast<ChildTerminal*>(user)->add_reply(bytes, length);
}

const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, on_settermprop, on_bell, nullptr, nullptr, nullptr,
};

// Writes as much of `pending` as the terminal takes now.
void write_pending(int fd, std::string& pending) {
    while (!pending.empty()) {
        const ssize_t n = ::write(fd, pending.data(), pending.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) pending.clear();  // the child is gone
            return;
        }
        pending.erase(0, static_cast<std::size_t>(n));
    }
}

// Feeds what the child wrote so far, noting in `fed` whether there was
// anything. False once the terminal is closed.
bool read_output(int fd, ChildTerminal& terminal, bool& fed) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            terminal.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            fed = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;  // end of file, or EIO once the child's side is closed
    }
}

void beep_on_host() {
    ++machine.beep_count;
    machine.backend->beep();
}

// Kills and reaps the child when the loop is left by an exception.
struct ChildGuard {
    pid_t pid = -1;
    int master = -1;
    bool reaped = false;

    ~ChildGuard() {
        if (master >= 0) ::close(master);
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        machine.child_running = false;
    }
};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(const char* program, char* const* argv, char* const* envp,
                             const char* directory, int error_pipe) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigemptyset(&default_action.sa_mask);
    for (int signal_number :
         {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGHUP, SIGTERM})
        ::sigaction(signal_number, &default_action, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // A directory that cannot be entered leaves the child where we are.
    if (*directory != '\0' && ::chdir(directory) != 0) {
    }
    ::execve(program, argv, envp);
    const int error = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(error_pipe, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

std::optional<std::string> find_command(const std::string& name, const char* search_path) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        const auto [directory, base] = split_path(name);
        if (base.empty()) return std::nullopt;
        return find_in_directory(directory, base);
    }
    // The current directory is the home, where doll sets are unpacked: a
    // program that came with a set never runs in place of the host's. For the
    // same reason PATH entries that lean on the current directory (empty or
    // relative ones) are passed over.
    if (search_path == nullptr) return std::nullopt;
    const std::string path = search_path;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(':', start);
        const std::string directory =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (directory.starts_with('/')) {
            if (auto found = find_in_directory(directory, name)) return found;
        }
        if (end == std::string::npos) return std::nullopt;
        start = end + 1;
    }
}

std::optional<std::string> find_host_shell() {
    const char* shell = std::getenv("SHELL");
    if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
    return find_command(shell, std::getenv("PATH"));
}

std::uint8_t text_color_of_ansi(int ansi_index) {
    const int i = ansi_index & 7;
    return static_cast<std::uint8_t>((i & 1 ? 2 : 0) | (i & 2 ? 4 : 0) | (i & 4 ? 1 : 0));
}

ChildTerminal::ChildTerminal(int rows) : rows_(std::clamp(rows, 1, kTextRows)) {
    vterm_ = vterm_new(rows_, kTextColumns);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, on_output, this);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

ChildTerminal::~ChildTerminal() {
    vterm_free(vterm_);
}

void ChildTerminal::feed(std::string_view bytes) {
    vterm_input_write(vterm_, bytes.data(), bytes.size());
}

std::string ChildTerminal::take_replies() {
    return std::exchange(replies_, {});
}

int ChildTerminal::take_bells() {
    return std::exchange(bells_, 0);
}

bool ChildTerminal::show(TextPlane& plane) const {
    bool changed = false;
    auto store = [&](int col, int row, const TextCell& cell) {
        if (plane.at(col, row) == cell) return;
        plane.at(col, row) = cell;
        changed = true;
    };
    for (int row = 0; row < rows_; ++row) {
        for (int col = 0; col < kTextColumns;) {
            VTermScreenCell source{};
            vterm_screen_get_cell(screen_, VTermPos{row, col}, &source);
            const char32_t ch =
                source.chars[0] == 0 ? U' ' : static_cast<char32_t>(source.chars[0]);
            const int foreground = text_color_of(screen_, source.fg, false);
            const int background = text_color_of(screen_, source.bg, true);
            TextCell cell;
            cell.ch = ch;
            cell.blink = source.attrs.blink != 0;
            if (source.attrs.reverse) {
                // The text plane's reverse fills the cell with the color.
                cell.reverse = true;
                cell.color = static_cast<std::uint8_t>(foreground < 0 ? 7 : foreground);
            } else if (background > 0) {
                // A coloured background has no form of its own on the text
                // plane: the cell is filled with it, as reverse text is.
                cell.reverse = true;
                cell.color = static_cast<std::uint8_t>(background);
            } else {
                cell.color = static_cast<std::uint8_t>(foreground < 0 ? 7 : foreground);
            }
            if (source.width == 2 && col + 1 < kTextColumns) {
                cell.part = CellPart::WideLeft;
                store(col, row, cell);
                cell.part = CellPart::WideRight;
                store(col + 1, row, cell);
                col += 2;
            } else {
                store(col, row, cell);
                col += 1;
            }
        }
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &cursor);
    const int cursor_row = std::clamp(cursor.row, 0, rows_ - 1);
    const int cursor_col = std::clamp(cursor.col, 0, kTextColumns - 1);
    if (plane.cursor_row != cursor_row || plane.cursor_col != cursor_col ||
        plane.cursor_visible != cursor_visible_)
        changed = true;
    plane.cursor_row = cursor_row;
    plane.cursor_col = cursor_col;
    plane.cursor_visible = cursor_visible_;
    return changed;
}

int run_child_on_terminal(const ChildRequest& request) {
    // The terminal is the part of the text plane the console writes to: the
    // function-key line, when shown, keeps the bottom row.
    const int rows = machine.text.function_key_line ? kTextRows - 1 : kTextRows;

    // Everything the child needs is made before the fork.
    std::vector<std::string> argument_storage = request.argv;
    if (argument_storage.empty()) argument_storage.push_back(request.program);
    std::vector<char*> argv;
    for (std::string& argument : argument_storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string term = "TERM=xterm";
    // LANGUAGE as the user left it, not as our own texts use it.
    const std::optional<std::string> user_language = user_language_variable();
    std::string language = "LANGUAGE=" + user_language.value_or("");
    std::vector<char*> envp;
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, "TERM=", 5) != 0 && std::strncmp(*entry, "LANGUAGE=", 9) != 0)
            envp.push_back(*entry);
    envp.push_back(term.data());
    if (user_language) envp.push_back(language.data());
    envp.push_back(nullptr);

    int error_pipe[2];
    if (::pipe2(error_pipe, O_CLOEXEC) != 0) return -1;
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = kTextColumns;

    ChildGuard guard;
    machine.child_running = true;
    const pid_t pid = ::forkpty(&guard.master, nullptr, nullptr, &size);
    if (pid < 0) {
        ::close(error_pipe[0]);
        ::close(error_pipe[1]);
        return -1;
    }
    if (pid == 0)
        exec_child(request.program.c_str(), argv.data(), envp.data(), request.directory.c_str(),
                   error_pipe[1]);
    guard.pid = pid;
    ::close(error_pipe[1]);

    // The pipe closes unread when the exec succeeded; else it brings errno.
    int exec_error = 0;
    ssize_t got;
    while ((got = ::read(error_pipe[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    ::close(error_pipe[0]);
    if (got > 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        guard.reaped = true;
        return -1;
    }

    ::fcntl(guard.master, F_SETFL, ::fcntl(guard.master, F_GETFL) | O_NONBLOCK);
    ::fcntl(guard.master, F_SETFD, FD_CLOEXEC);

    ChildTerminal terminal(rows);
    std::string to_child;
    bool output_open = true;
    int status = 0;
    bool fed = true;  // the first pass shows the empty screen and its cursor
    for (;;) {
        poll_backend(PollKind::KeyBuffer);
        while (!machine.keyboard_buffer.empty()) {
            append_typed_byte(to_child, machine.keyboard_buffer.front());
            machine.keyboard_buffer.pop_front();
        }
        write_pending(guard.master, to_child);

        if (output_open) {
            if (machine.backend->wait_for_output(guard.master, kRestUs))
                output_open = read_output(guard.master, terminal, fed);
        } else {
            machine.backend->wait_for_output(-1, kRestUs);
        }
        to_child += terminal.take_replies();

        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno == ECHILD)) {
            // ECHILD: someone else reaped it; its status is lost.
            if (ended < 0) status = 0;
            guard.reaped = true;
            if (output_open) read_output(guard.master, terminal, fed);
        }
        for (int bells = terminal.take_bells(); bells > 0; --bells) beep_on_host();
        // Only output changes the screen; copying it costs more than a pass.
        if (fed && terminal.show(machine.text)) ++machine.change_count;
        fed = false;
        if (guard.reaped) break;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

int run_child_program(const ChildRequest& request) {
    return machine.backend->run_child(request);
}

}  // namespace pela
