// How soon a move shows in a paint program's window, seen from outside: the
// pointer moves in steps through XTest (with the left button held for a
// stroke, or free for a rubber band that an earlier click started), and
// after each step the screen is read through XShm, as fast as it answers,
// until the two pixels just left of the new place on its row have the
// colour looked for. Only the stroke or the band can paint them: a pointer
// drawn at the new place lies at and right of it. Steps keep their schedule
// whatever the program does, as a hand does.
//
//   stroke_probe -d DISPLAY -r X,Y -c RRGGBB -s STEP -i MS -n STEPS -y ROW
//                [-m hold|band] [-w MS] [-p PID] [-o CSV]
//
// -r: the picture's upper-left corner on the screen; rows are drawn from
// (X + 20, Y + ROW) on, 8 pixels apart, 20 steps a row. -m band: a click at
// each row's start starts the band, a right click after the row ends it.
// -w: how long a step may take to show before it counts as missed (200 ms).
// Prints one line: steps, median, p90, p99 and longest in ms, missed steps,
// the median and longest of each row's last step (no input follows it), and
// the CPU share of PID (every thread) from the row's first move to 25 ms
// after its last. -o keeps the latency of every step.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

double now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void sleep_until_ms(double t) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(t / 1e3);
    ts.tv_nsec = static_cast<long>((t - ts.tv_sec * 1e3) * 1e6);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// Nanoseconds every thread of pid has run.
std::int64_t cpu_ns(int pid) {
    std::int64_t total = 0;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        std::int64_t ns = 0;
        if (stat >> ns) total += ns;
    }
    return total;
}

double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return -1;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))];
}

struct Options {
    const char* display = nullptr;
    int x = 0, y = 0;
    unsigned long colour = 0xffffff;
    int step = 20, steps = 100, row = 0, pid = 0;
    double interval_ms = 16, timeout_ms = 200;
    bool band = false;
    const char* csv = nullptr;
};

bool parse(int argc, char** argv, Options& o) {
    int c = 0;
    while ((c = getopt(argc, argv, "d:r:c:s:i:n:y:m:w:p:o:")) != -1) {
        switch (c) {
            case 'd':
                o.display = optarg;
                break;
            case 'r':
                if (std::sscanf(optarg, "%d,%d", &o.x, &o.y) != 2) return false;
                break;
            case 'c':
                o.colour = std::strtoul(optarg, nullptr, 16);
                break;
            case 's':
                o.step = std::atoi(optarg);
                break;
            case 'i':
                o.interval_ms = std::atof(optarg);
                break;
            case 'n':
                o.steps = std::atoi(optarg);
                break;
            case 'y':
                o.row = std::atoi(optarg);
                break;
            case 'm':
                o.band = std::strcmp(optarg, "band") == 0;
                break;
            case 'w':
                o.timeout_ms = std::atof(optarg);
                break;
            case 'p':
                o.pid = std::atoi(optarg);
                break;
            case 'o':
                o.csv = optarg;
                break;
            default:
                return false;
        }
    }
    return o.step >= 3 && o.steps > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: stroke_probe -d DISPLAY -r X,Y -c RRGGBB -s STEP -i MS -n STEPS -y "
                     "ROW [-m hold|band] [-w MS] [-p PID] [-o CSV]\n");
        return 2;
    }
    Display* display = XOpenDisplay(o.display);
    if (!display) {
        std::fprintf(stderr, "stroke_probe: cannot open the display\n");
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor) ||
        !XShmQueryExtension(display)) {
        std::fprintf(stderr, "stroke_probe: the display lacks XTest or MIT-SHM\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    constexpr int kPerRow = 20, kMargin = 20, kRowGap = 8;
    const int row_width = kPerRow * o.step + 4;
    XShmSegmentInfo shm{};
    XImage* image =
        XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                        ZPixmap, nullptr, &shm, row_width, 1);
    if (!image || image->bits_per_pixel != 32) {
        std::fprintf(stderr, "stroke_probe: needs a 32-bit screen\n");
        return 1;
    }
    shm.shmid = shmget(IPC_PRIVATE, image->bytes_per_line * image->height, IPC_CREAT | 0600);
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    XShmAttach(display, &shm);
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);

    std::vector<double> latencies, lasts;
    std::FILE* csv = o.csv ? std::fopen(o.csv, "w") : nullptr;
    if (csv) std::fprintf(csv, "row,step,x,y,latency_ms\n");
    int missed = 0;
    std::int64_t busy_ns = 0;
    double window_ms = 0;
    const int rows = (o.steps + kPerRow - 1) / kPerRow;
    for (int row = 0, done = 0; row < rows; ++row) {
        const int y = o.y + o.row + row * kRowGap;
        const int x0 = o.x + kMargin;
        const int n = std::min(kPerRow, o.steps - done);
        XTestFakeMotionEvent(display, -1, x0, y, CurrentTime);
        XSync(display, False);
        sleep_until_ms(now_ms() + 100);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        if (o.band) {
            sleep_until_ms(now_ms() + 60);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            XSync(display, False);
        }
        sleep_until_ms(now_ms() + 100);
        std::vector<double> moved(n + 1, -1), seen(n + 1, -1);
        const std::int64_t cpu_before = o.pid ? cpu_ns(o.pid) : 0;
        const double start = now_ms();
        int next = 1;
        for (;;) {
            const double t = now_ms();
            if (next <= n && t >= start + (next - 1) * o.interval_ms) {
                XTestFakeMotionEvent(display, -1, x0 + next * o.step, y, CurrentTime);
                XFlush(display);
                moved[next++] = now_ms();
                continue;
            }
            int first = 0;
            for (int k = 1; k < next; ++k)
                if (seen[k] < 0 && t - moved[k] <= o.timeout_ms) {
                    first = k;
                    break;
                }
            if (first == 0) {
                if (next > n) break;
                sleep_until_ms(start + (next - 1) * o.interval_ms);
                continue;
            }
            // One read of the row from the first step not yet seen onwards.
            const int left = x0 + first * o.step - 2;
            image->width = std::min(row_width, x0 + (next - 1) * o.step - left);
            image->bytes_per_line = image->width * 4;
            XShmGetImage(display, root, image, left, y, AllPlanes);
            const double read = now_ms();
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(image->data);
            for (int k = first; k < next; ++k) {
                const int at = x0 + k * o.step - 2 - left;
                if (seen[k] < 0 && at + 1 < image->width && (pixels[at] & 0xffffff) == o.colour &&
                    (pixels[at + 1] & 0xffffff) == o.colour)
                    seen[k] = read;
            }
        }
        const double end = moved[n] + 25;
        sleep_until_ms(end);
        if (o.pid) busy_ns += cpu_ns(o.pid) - cpu_before;
        window_ms += now_ms() - start;
        if (o.band) {
            XTestFakeButtonEvent(display, 3, True, CurrentTime);
            XSync(display, False);
            sleep_until_ms(now_ms() + 60);
            XTestFakeButtonEvent(display, 3, False, CurrentTime);
        } else {
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
        }
        XSync(display, False);
        for (int k = 1; k <= n; ++k) {
            const double latency = seen[k] >= 0 ? seen[k] - moved[k] : -1;
            if (latency < 0)
                ++missed;
            else
                latencies.push_back(latency);
            if (k == n && latency >= 0) lasts.push_back(latency);
            if (csv) std::fprintf(csv, "%d,%d,%d,%d,%.3f\n", row, k, x0 + k * o.step, y, latency);
        }
        done += n;
        sleep_until_ms(now_ms() + 150);
    }
    if (csv) std::fclose(csv);
    std::sort(latencies.begin(), latencies.end());
    std::sort(lasts.begin(), lasts.end());
    std::printf(
        "steps %zu median %.2f p90 %.2f p99 %.2f longest %.2f ms missed %d last %.2f / %.2f ms "
        "cpu %.1f %%\n",
        latencies.size(), quantile(latencies, 0.5), quantile(latencies, 0.9),
        quantile(latencies, 0.99), latencies.empty() ? -1.0 : latencies.back(), missed,
        quantile(lasts, 0.5), lasts.empty() ? -1.0 : lasts.back(),
        window_ms > 0 ? 100.0 * busy_ns / 1e6 / window_ms : 0.0);
    XShmDetach(display, &shm);
    XCloseDisplay(display);
    return 0;
}
