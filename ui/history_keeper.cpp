/*
 * Records the picture and palettes as undo steps when the program comes to rest, and mirrors the
 * current step into a per-process recovery file that a later start can offer back. history_begin()
 * must run first: it offers a leftover file, takes this run's lock and stores the starting state.
 * After that history_rest() looks for changes, captures and records them or carries out a
 * requested step, then hands the encoded state to a writer thread. The bookkeeping sits in one
 * Keeper that the writer thread does not touch; it sees just the jobs handed to it.
 */
#include "ui/history_keeper.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "history/program_state.h"
#include "history/recovery_file.h"
#include "history/undo_history.h"
#include "platform/exit_signals.h"
#include "platform/host_files.h"
#include "platform/mouse.h"
#include "platform/program_exit.h"
#include "platform/text_output.h"
#include "platform/texts.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "ui/confirm.h"
#include "ui/info_window.h"

namespace pela {

namespace {

using history::kStateBytes;

constexpr const char* kRecoverPrefix = "PELA-RECOVER-";
// A recovery file is never larger than a state stored byte for byte, plus
// its header and the file directory.
constexpr std::size_t kRecoveryFileLimit = 2 * kStateBytes + 4096;

// Writes and removes the recovery file away from the drawing loop. One job
// waits at most: a newer state replaces an older one not yet written, a
// removal replaces a write.
class RecoveryWriter {
  public:
    // run() looks at job_ before stop_, so a job still waiting at destruction is carried out
    // before the join returns.
    ~RecoveryWriter() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    void write(const std::string& path, std::vector<std::uint8_t> bytes) {
        submit({path, std::move(bytes), false});
    }
    void remove(const std::string& path) { submit({path, {}, true}); }

    // Until the job that waits, and the one at work, are done.
    void wait_idle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return !job_ && !busy_; });
    }

  private:
    struct Job {
        std::string path;
        std::vector<std::uint8_t> bytes;
        bool remove = false;
    };

    // Overwrites the waiting job: with one state being written, a second waiting and a third
    // arriving, the second is dropped. The first job starts the thread, so a run that submits none
    // has no thread.
    void submit(Job job) {
        {
            const std::lock_guard lock(mutex_);
            job_ = std::move(job);
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        wake_.notify_one();
    }

    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return job_ || stop_; });
                if (!job_) return;
                job = std::move(*job_);
                job_.reset();
                // Set under the same lock that empties job_, so wait_idle() cannot find both clear
                // while the file is still being written or removed.
                busy_ = true;
            }
            // The file work runs with the mutex released, so submit() is not held up by a slow
            // disk.
            if (job.remove) {
                ::unlink(job.path.c_str());
            } else {
                // A failed write keeps the older file; the next change tries again.
                (void)write_file_replacing(job.path, job.bytes);
            }
            {
                const std::lock_guard lock(mutex_);
                busy_ = false;
            }
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::optional<Job> job_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};

// The bookkeeping of one run. history_begin() replaces it whole, so the defaults here are what a
// run starts from.
struct Keeper {
    bool begun = false;
    HistorySettings settings;
    history::UndoHistory history;
    // Kept between captures so that its storage is reused.
    std::vector<std::uint8_t> capture;
    std::vector<std::uint8_t> clean;  // what the run started with
    // The seen_ fields hold what the last look found; comparing them spares a capture of the whole
    // state when nothing has changed.
    std::uint64_t seen_changes = ~std::uint64_t{0};
    std::array<PaletteGroup, kPaletteGroups> seen_palettes{};
    std::int16_t seen_group = -1;
    std::uint64_t serial = 0;          // counts the moves of the current state
    // Brought up to date when a job is handed to the writer, not when the disk work is finished.
    std::uint64_t written_serial = 0;  // the serial the recovery file holds
    bool file_present = false;
    bool ever_written = false;
    std::uint64_t last_write_us = 0;
    std::string own_path, lock_path;
    int lock_fd = -1;
};

Keeper keeper;
RecoveryWriter writer;
StepMarkRead step_mark_read = nullptr;
StepMarkApply step_mark_apply = nullptr;

// The mark is 0 while no reader is set.
std::uint32_t read_step_mark() {
    return step_mark_read != nullptr ? step_mark_read() : 0;
}

// The layout is the planes of page 0 one after another, then the r, g and b levels of each palette
// group, one byte a level, then the chosen group. apply_state() reads the same order, so the two
// must change together.
void capture_state(std::vector<std::uint8_t>& out) {
    out.resize(kStateBytes);
    for (int p = 0; p < kPlaneCount; ++p)
        std::memcpy(out.data() + p * kPlaneBytes, machine.pages[0].planes[p].data(), kPlaneBytes);
    std::size_t at = history::kStatePaletteAt;
    for (const PaletteGroup& group : editor.palettes) {
        for (const auto level : group.r) out[at++] = static_cast<std::uint8_t>(level);
        for (const auto level : group.g) out[at++] = static_cast<std::uint8_t>(level);
        for (const auto level : group.b) out[at++] = static_cast<std::uint8_t>(level);
    }
    out[history::kStateGroupAt] = static_cast<std::uint8_t>(editor.palette_group);
}

// Must follow a capture or a step move, or the next history_rest() takes the same change for a new
// one.
void note_seen() {
    keeper.seen_changes = machine.change_count;
    keeper.seen_palettes = editor.palettes;
    keeper.seen_group = editor.palette_group;
}

// Keeps the low four bits, so a byte from a recovery file cannot give a level above 15: 0x1F
// becomes 15.
std::int16_t level_at(std::span<const std::uint8_t> state, std::size_t at) {
    return static_cast<std::int16_t>(state[at] & 0x0F);
}

// Puts a state on the screen: page 0, the palette groups, the chosen group
// in the hardware palette.
void apply_state(std::span<const std::uint8_t> state) {
    for (int p = 0; p < kPlaneCount; ++p)
        std::memcpy(machine.pages[0].planes[p].data(), state.data() + p * kPlaneBytes, kPlaneBytes);
    // The copy above leaves the change counter alone, so it is moved by hand.
    ++machine.change_count;
    std::size_t at = history::kStatePaletteAt;
    for (PaletteGroup& group : editor.palettes) {
        for (auto& level : group.r) level = level_at(state, at++);
        for (auto& level : group.g) level = level_at(state, at++);
        for (auto& level : group.b) level = level_at(state, at++);
    }
    const int chosen = state[history::kStateGroupAt];
    // A group number out of range falls back to 0, because it is used as an index on the next
    // line.
    editor.palette_group = static_cast<std::int16_t>(chosen < kPaletteGroups ? chosen : 0);
    const PaletteGroup& group = editor.palettes[editor.palette_group];
    for (std::int16_t c = 0; c < 16; ++c) set_palette_entry(c, group.r[c], group.g[c], group.b[c]);
}

// Takes the picture from the history, not from the screen, so drawing not yet recorded stays out
// of the file. The tool and the directory are taken as they stand now.
std::vector<std::uint8_t> encode_current() {
    history::RecoveryRecord record;
    record.kept_at = static_cast<std::int64_t>(std::time(nullptr));
    record.pid = static_cast<std::uint32_t>(::getpid());
    record.tool = editor.tool;
    record.file_dir = editor.file_dir;
    const auto state = keeper.history.current();
    record.state.assign(state.begin(), state.end());
    return history::encode_recovery(record);
}

// The lock is part of the condition: without it another start could not tell that the file's run
// is still alive.
bool recovery_on() {
    return keeper.begun && keeper.settings.recovery && keeper.lock_fd >= 0;
}

// Brings the recovery file in line with the current state: written when it
// differs from what the run started with (no sooner than keep_every_us after
// the last write unless `at_once`), removed when it no longer differs.
void keep_recovery(bool at_once) {
    if (!recovery_on() || keeper.serial == keeper.written_serial) return;
    if (keeper.history.equals_current(keeper.clean)) {
        if (keeper.file_present) writer.remove(keeper.own_path);
        // With write_in_loop set, the call returns only after the writer has finished, here and
        // after a write.
        if (keeper.settings.write_in_loop) writer.wait_idle();
        keeper.file_present = false;
        keeper.written_serial = keeper.serial;
        return;
    }
    const std::uint64_t now = machine.backend->now_us();
    // Leaving without touching written_serial keeps the change pending for a later call. With
    // keep_every_us at 5000000, a change 2000000 us after the last write waits; the first write of
    // a run does not.
    if (!at_once && keeper.ever_written &&
        now - keeper.last_write_us < keeper.settings.keep_every_us)
        return;
    writer.write(keeper.own_path, encode_current());
    if (keeper.settings.write_in_loop) writer.wait_idle();
    keeper.file_present = true;
    keeper.ever_written = true;
    keeper.last_write_us = now;
    keeper.written_serial = keeper.serial;
}

void show_step() {
    char notice[96];
    // room: 40 (the window's title, not the text plane)
    std::snprintf(notice, sizeof notice, tr("履歴 %zu / %zu"), keeper.history.position(),
                  keeper.history.steps());
    machine.title_notice = notice;
    ++machine.title_notices;
}

// A negative request steps back, any other forward. Where the history cannot move, the picture is
// left alone but the step numbers are still shown.
void move_step(int request) {
    const bool moved = request < 0 ? keeper.history.back() : keeper.history.forward();
    if (moved) {
        apply_state(keeper.history.current());
        if (step_mark_apply != nullptr) step_mark_apply(keeper.history.mark());
        // Another state is current now, so the recovery file is due for an update.
        ++keeper.serial;
        info_show();
        // apply_state() has moved the change counter; without this, history_rest() would go on to
        // treat the restored state as a new change.
        note_seen();
    }
    show_step();
}

// A signal ends the run: the last state at rest is kept, then the run ends.
void on_exit_signal(int signal_number) {
    history_keep_now();
    // The shell convention for a run ended by a signal: SIGTERM, which is 15, gives 143.
    throw ProgramExit{128 + signal_number};
}

// --- Files left by other runs ---

std::string home_path(const std::string& name) {
    return join_path(editor.exe_dir, name);
}

// The pid in "PELA-RECOVER-<pid>.DAT", or -1 for any other name.
long recovery_pid(const std::string& name) {
    const std::size_t prefix = std::strlen(kRecoverPrefix);
    // At least one character must stand between the 13 of the prefix and the 4 of the extension.
    if (name.size() <= prefix + 4 || name.compare(0, prefix, kRecoverPrefix) != 0 ||
        name.compare(name.size() - 4, 4, ".DAT") != 0)
        return -1;
    long pid = 0;
    for (std::size_t i = prefix; i < name.size() - 4; ++i) {
        // The size is tested before the multiplication: 100000000 can still grow to 1000000009,
        // which fits a 32-bit long, and anything larger is refused at the next digit.
        if (name[i] < '0' || name[i] > '9' || pid > 100000000) return -1;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

std::string lock_name(long pid) {
    return kRecoverPrefix + std::to_string(pid) + ".LCK";
}

// Takes the lock of run `pid`; the descriptor, or -1 while that run is alive
// (or another start has claimed its file).
int claim_lock(long pid) {
    const int fd =
        ::open(home_path(lock_name(pid)).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    // The system drops this lock when its process ends, however it ends, so getting it means that
    // the run is gone. LOCK_NB makes a held lock fail at once instead of waiting for the other
    // run.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct LeftFile {
    std::string name;
    long pid = -1;
    std::time_t modified = 0;
    // An open descriptor once claimed; whoever receives the file must close it.
    int lock_fd = -1;
};

// The newest recovery file whose run is gone, claimed; nothing when none.
std::optional<LeftFile> claim_left_file() {
    DIR* dir = ::opendir(editor.exe_dir[0] ? editor.exe_dir : ".");
    if (!dir) return std::nullopt;
    std::vector<LeftFile> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const long pid = recovery_pid(name);
        if (pid < 0) continue;
        struct stat info {};
        // lstat() does not follow links, so a symbolic link with a fitting name is passed over.
        if (::lstat(home_path(name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        found.push_back({name, pid, info.st_mtime, -1});
    }
    ::closedir(dir);
    std::optional<LeftFile> newest;
    for (LeftFile& file : found) {
        // A file is claimed only when it is newer than the one in hand. With times 10, 30 and 20
        // in that order, 10 is claimed, 30 is claimed and the lock of 10 let go, and 20 is not
        // tried.
        if (newest && file.modified <= newest->modified) continue;
        file.lock_fd = claim_lock(file.pid);
        if (file.lock_fd < 0) continue;
        if (newest) ::close(newest->lock_fd);
        newest = file;
    }
    return newest;
}

// A name beside the file that no recovery search picks up again.
std::string aside_name(const LeftFile& file, const char* extension) {
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = kRecoverPrefix + std::to_string(file.pid) + "-" + stamp;
    std::string name = base + extension;
    // Files put aside within the same second get -2, -3 and so on, since rename() would replace an
    // existing file without a word.
    for (int n = 2; ::access(home_path(name).c_str(), F_OK) == 0 && n < 1000; ++n)
        name = base + "-" + std::to_string(n) + extension;
    return name;
}

std::string kept_time_text(std::int64_t kept_at) {
    const auto when = static_cast<std::time_t>(kept_at);
    std::tm local{};
    localtime_r(&when, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

void question_screen() {
    mouse_cursor(0);
    clear_screen(ClearText);
    locate(0, 0);
    text_color(0, TextWhite);
}

// Offers a file left by a run that did not end. Gives true when its picture
// was taken back (the file is then this run's own).
bool offer_left_file() {
    std::optional<LeftFile> left = claim_left_file();
    if (!left) return false;
    const std::string path = home_path(left->name);
    bool taken = false;
    const auto bytes = read_file(path, kRecoveryFileLimit);
    const history::RecoveryRead read = bytes
                                           ? history::decode_recovery(*bytes, kStateBytes)
                                           : history::RecoveryRead{std::nullopt, "cannot be read"};
    if (!read.record) {
        const std::string aside = aside_name(*left, ".BAD");
        ::rename(path.c_str(), home_path(aside).c_str());
        question_screen();
        beep();
        // room: 79
        print_text(tr("前回の作業の復元ファイルが壊れていて、読めません(%s)。\n"),
                   read.problem.c_str());
        // room: 79
        print_text(tr("ファイルは %s として残しました。\n"), aside.c_str());
        wait_ticks(300);
        clear_screen(ClearText);
    } else {
        std::vector<std::uint8_t> blank;
        // Taken before the found picture goes up, so that a no can put the earlier picture and
        // palettes back.
        capture_state(blank);
        // The picture shows under the question.
        apply_state(read.record->state);
        show_graphics(1);
        question_screen();
        // room: 79
        print_text(tr("前回終了しなかった作業の絵が残っています(%s 保存)。\n"),
                   kept_time_text(read.record->kept_at).c_str());
        // room: 79
        put_string(tr("この絵を取り戻します。\n"));
        taken = ask_yes_no() == 1;
        clear_screen(ClearText);
        if (taken) {
            // A tool number outside the known range is dropped and the present tool stays.
            if (read.record->tool >= ToolPset && read.record->tool <= ToolCopy)
                editor.tool = read.record->tool;
            struct stat info {};
            // The directory is taken over only if it still exists and fits with its closing zero,
            // hence strictly smaller than the field.
            if (!read.record->file_dir.empty() &&
                read.record->file_dir.size() < sizeof editor.file_dir &&
                ::stat(read.record->file_dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                set_field(editor.file_dir, read.record->file_dir.c_str());
            ::rename(path.c_str(), keeper.own_path.c_str());
        } else {
            apply_state(blank);
            ::rename(path.c_str(), home_path(aside_name(*left, ".OLD")).c_str());
        }
    }
    // The other run's lock file is deleted while its lock is still held. Process numbers are
    // reused, so the file may carry this run's own; that lock name stays, as history_begin()
    // claims it next.
    if (left->pid != static_cast<long>(::getpid()))
        ::unlink(home_path(lock_name(left->pid)).c_str());
    ::close(left->lock_fd);
    info_show();
    mouse_cursor(1);
    return taken;
}

}  // namespace

std::string recovery_file_name(long pid) {
    return kRecoverPrefix + std::to_string(pid) + ".DAT";
}

void history_begin(const HistorySettings& settings) {
    // On a repeated begin the old lock must go first: flock() refuses a second descriptor on the
    // same file even within one process.
    if (keeper.lock_fd >= 0) ::close(keeper.lock_fd);
    // A job of the previous run may still be at work on its file, which the offer below could
    // otherwise meet half way.
    writer.wait_idle();
    keeper = Keeper{};
    keeper.settings = settings;
    bool taken = false;
    if (settings.recovery) {
        const long pid = ::getpid();
        keeper.own_path = home_path(recovery_file_name(pid));
        keeper.lock_path = home_path(lock_name(pid));
        // Comes before this run's own claim, because a leftover file may carry the same process
        // number and its lock must be free to be claimed.
        taken = offer_left_file();
        keeper.lock_fd = claim_lock(pid);
        install_exit_signals(on_exit_signal);
    }
    // Captured after the offer, so a picture taken back becomes the first step of the history.
    capture_state(keeper.capture);
    keeper.history.reset(keeper.capture, read_step_mark());
    keeper.clean = keeper.capture;
    keeper.file_present = taken;
    note_seen();
    keeper.begun = true;
}

// Does nothing but clear machine.at_rest while the program is busy or before history_begin(). At
// rest, a change is recorded before a step request is looked at, so the step starts from the
// newest state.
void history_rest(bool at_rest) {
    machine.at_rest = at_rest && keeper.begun;
    if (!machine.at_rest) return;
    bool recorded = false;
    if (machine.change_count != keeper.seen_changes || editor.palettes != keeper.seen_palettes ||
        editor.palette_group != keeper.seen_group) {
        capture_state(keeper.capture);
        // record() decides whether the capture makes a step; a moved counter alone does not make
        // the recovery file due.
        if (keeper.history.record(keeper.capture, read_step_mark())) {
            ++keeper.serial;
            recorded = true;
        }
        note_seen();
    }
    // A key that came while the change was made is not an answer to it.
    const int request = std::exchange(machine.history_request, 0);
    if (request != 0 && !recorded) move_step(request);
    // Called even when nothing changed, so that a write put off by the interval is made up for.
    keep_recovery(false);
}

void set_step_marks(StepMarkRead read, StepMarkApply apply) {
    step_mark_read = read;
    step_mark_apply = apply;
}

// Skips the interval and blocks until the writer is done, so the process may end right afterwards.
void history_keep_now() {
    if (!recovery_on()) return;
    keep_recovery(true);
    writer.wait_idle();
}

void history_end_clean() {
    if (!keeper.begun) return;
    // Cleared first: a second call returns at once, and recovery_on() turns false, so no later
    // call writes the file again.
    keeper.begun = false;
    machine.at_rest = false;
    if (keeper.settings.recovery) remove_exit_signals();
    if (keeper.lock_fd < 0) return;
    // The removal replaces a write still waiting and follows one already at work. The lock is let
    // go last, so no other start can claim the file in between.
    writer.remove(keeper.own_path);
    writer.wait_idle();
    ::unlink(keeper.lock_path.c_str());
    ::close(keeper.lock_fd);
    keeper.lock_fd = -1;
}

HistoryFigures history_figures() {
    return {keeper.history.position(), keeper.history.steps(), keeper.history.bytes()};
}

}  // namespace pela
