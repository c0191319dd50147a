// The backend of pela-headless: the virtual clock, which advances only while
// the program polls its input, and the script lines it runs at each poll.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/script.h"

namespace pela::headless {

inline constexpr std::uint64_t kPollStepUs = 100;  // virtual time per input read

// Exit statuses of the runner besides the program's own.
inline constexpr int kStatusCheckFailed = 3;
inline constexpr int kStatusScriptError = 4;

// Thrown out of the program's polling when the run must stop.
struct ScriptEnded {};
struct CheckFailed {};

class HeadlessBackend : public Backend {
  public:
    // base_dir: the folder relative paths in checks and outputs start from.
    HeadlessBackend(std::vector<ScriptLine> lines, std::string base_dir);

    void poll(PollKind kind) override;
    std::uint64_t now_us() override { return clock_us_; }
    void beep() override { ++beeps_; }

    // Runs the lines left after the program ended: checks and outputs only.
    // Returns 0, or kStatusCheckFailed.
    int finish_after_end();

    std::uint64_t clock_us() const { return clock_us_; }
    int beeps() const { return beeps_; }

    // For the command handlers.
    bool program_running() const { return program_running_; }
    void wait_ms(long ms);
    void wait_for_text(const ScriptLine& line, long within_ms);
    bool text_visible(const std::string& text) const;
    std::string path_of(const std::string& path) const;
    // Prints "FILE:LINE: expected MESSAGE" and ends the run as a failed check.
    [[noreturn]] void fail(const ScriptLine& line, const std::string& message,
                           int line_number = 0) const;

  private:
    void run_due_lines();
    void execute(const ScriptLine& line);

    std::vector<ScriptLine> lines_;
    std::size_t next_ = 0;
    std::string base_dir_;
    bool program_running_ = true;
    std::uint64_t clock_us_ = 0;
    std::uint64_t wait_until_us_ = 0;
    const ScriptLine* waiting_text_ = nullptr;
    std::uint64_t text_deadline_us_ = 0;
    int beeps_ = 0;
};

}  // namespace pela::headless
