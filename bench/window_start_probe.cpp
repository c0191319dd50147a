// Starts a program and tells, in milliseconds from just before it was
// started, when its window was first mapped and when the window first showed
// the picture it then keeps: the moment of its last change before it stayed
// the same for a second (windows are drawn in steps, a black frame or a
// half-drawn one first, and only the last of them is the program's picture).
// The start-up figures of bench/peer_compare.sh, taken the same way for
// every program.
//
//   window_start_probe COMMAND [ARGUMENT...]
//
// Prints one line, "PID WINDOW MAPPED_MS CONTENT_MS", as soon as both are
// known (the program's pid, its window's id), then waits for the program and
// ends with it; a line on standard error and status 1 when no window came, or
// no picture settled, within 20 s. The window is the largest viewable
// top-level window of at least 90000 pixels whose _NET_WM_PID is the
// program's (looked for again when it goes away: some programs make their
// window anew). It is read through shared memory where the X server offers
// it, so that looking costs the server little while the program starts.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMinimumArea = 90000;
constexpr auto kGiveUp = std::chrono::seconds(20);
constexpr auto kSettled = std::chrono::seconds(1);
constexpr useconds_t kPollUs = 2000;

// Errors of windows that went away between two requests are not ours.
int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

long window_pid(Display* display, Window window, Atom pid_atom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr) XFree(data);
    return pid;
}

// The program's largest viewable window, or None.
Window find_window(Display* display, pid_t pid, Atom pid_atom, int& width, int& height) {
    Window root_return = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window best = None;
    long best_area = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count))
        return None;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        const long area = static_cast<long>(attributes.width) * attributes.height;
        if (area < kMinimumArea || area <= best_area) continue;
        if (window_pid(display, children[i], pid_atom) != pid) continue;
        best = children[i];
        best_area = area;
        width = attributes.width;
        height = attributes.height;
    }
    if (children != nullptr) XFree(children);
    return best;
}

// Reads a window's pixels, through shared memory when it can.
class WindowReader {
  public:
    WindowReader(Display* display, Window window, int width, int height)
        : display_(display), window_(window), width_(width), height_(height) {
        if (!XShmQueryExtension(display)) return;
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        image_ = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr,
                                 &segment_, width, height);
        if (image_ == nullptr) return;
        segment_.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height,
                   IPC_CREAT | 0600);
        if (segment_.shmid < 0) {
            release();
            return;
        }
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        if (segment_.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(display, &segment_)) {
            release();
            return;
        }
        XSync(display, False);
        shmctl(segment_.shmid, IPC_RMID, nullptr);  // gone once both sides let go
        shared_ = true;
    }
    ~WindowReader() { release(); }
    WindowReader(const WindowReader&) = delete;
    WindowReader& operator=(const WindowReader&) = delete;

    // What the window shows: whether it can be read, whether it holds more
    // than one colour, and a hash of its pixels.
    struct Look {
        bool readable = false;
        bool varied = false;
        std::uint64_t hash = 0;
    };

    Look look() {
        XImage* image = image_;
        if (shared_) {
            if (!XShmGetImage(display_, window_, image_, 0, 0, AllPlanes)) return {};
        } else {
            image = XGetImage(display_, window_, 0, 0, width_, height_, AllPlanes, ZPixmap);
            if (image == nullptr) return {};
        }
        Look seen = examine(image);
        if (!shared_) XDestroyImage(image);
        return seen;
    }

  private:
    Look examine(XImage* image) const {
        Look seen;
        seen.readable = true;
        std::uint64_t hash = 1469598103934665603u;
        const unsigned long first = XGetPixel(image, 0, 0);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const unsigned long pixel = pixel_at(image, x, y);
                seen.varied = seen.varied || pixel != first;
                hash = (hash ^ pixel) * 1099511628211u;
            }
        seen.hash = hash;
        return seen;
    }

    // 32-bit pixels read directly (a call for each would take longer than
    // the X server takes to send them), others through Xlib.
    static unsigned long pixel_at(XImage* image, int x, int y) {
        if (image->bits_per_pixel != 32) return XGetPixel(image, x, y);
        std::uint32_t pixel = 0;
        std::memcpy(&pixel,
                    image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line + 4 * x,
                    sizeof pixel);
        return pixel & (image->red_mask | image->green_mask | image->blue_mask);
    }

    void release() {
        if (shared_) XShmDetach(display_, &segment_);
        if (segment_.shmaddr != nullptr && segment_.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(segment_.shmaddr);
        if (image_ != nullptr) {
            image_->data = nullptr;
            XDestroyImage(image_);
        }
        image_ = nullptr;
        segment_.shmaddr = nullptr;
        shared_ = false;
    }

    Display* display_;
    Window window_;
    int width_, height_;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool shared_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_start_probe COMMAND [ARGUMENT...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_start_probe: no X display\n");
        return 1;
    }
    XSetErrorHandler(ignore_error);
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    std::fflush(stdout);
    const auto started = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        // The program's output is not the probe's.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execvp(argv[1], argv + 1);
        std::fprintf(stderr, "window_start_probe: cannot run %s\n", argv[1]);
        _exit(127);
    }
    auto ms_since_start = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    };
    Window window = None;
    int width = 0, height = 0;
    double mapped_ms = -1, content_ms = -1;
    std::unique_ptr<WindowReader> reader;
    std::uint64_t shown = 0;  // the hash of the picture last seen
    Window shown_window = None;
    auto changed = Clock::now();
    for (;;) {
        if (waitpid(pid, nullptr, WNOHANG) == pid || Clock::now() - started > kGiveUp) {
            std::fprintf(stderr, "window_start_probe: %s %s\n", argv[1],
                         mapped_ms < 0 ? "showed no window" : "showed no settled picture");
            kill(pid, SIGKILL);
            return 1;
        }
        if (!reader) {
            window = find_window(display, pid, pid_atom, width, height);
            if (window == None) {
                usleep(kPollUs);
                continue;
            }
            if (mapped_ms < 0) mapped_ms = ms_since_start();
            reader = std::make_unique<WindowReader>(display, window, width, height);
        }
        const WindowReader::Look look = reader->look();
        if (!look.readable) {  // gone, or of another size now
            reader.reset();
            continue;
        }
        const auto now = Clock::now();
        if (look.hash != shown || window != shown_window) {
            shown = look.hash;
            shown_window = window;
            changed = now;
            content_ms = std::chrono::duration<double, std::milli>(now - started).count();
        } else if (look.varied && now - changed >= kSettled) {
            break;
        }
        usleep(kPollUs);
    }
    reader.reset();
    std::printf("%d %lu %.0f %.0f\n", static_cast<int>(pid), window, mapped_ms, content_ms);
    std::fflush(stdout);
    XCloseDisplay(display);
    int status = 0;
    waitpid(pid, &status, 0);
    return 0;
}
