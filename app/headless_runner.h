// pela-headless: the real program on the virtual machine, its input read from
// a script and its time from a virtual clock that advances only while the
// program polls its input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/script.h"

namespace pela::headless {

inline constexpr std::uint64_t kPollStepUs = 100;  // virtual time per input read

struct RunOptions {
    std::string script_name = "-";  // for messages
    std::string program_path;       // handed to start-up
    int mouse_kind = 1;
    bool no_mouse = false;
    bool no_graphics = false;
};

// Exit statuses of the runner besides the program's own.
inline constexpr int kStatusCheckFailed = 3;
inline constexpr int kStatusScriptError = 4;

class HeadlessBackend : public Backend {
  public:
    HeadlessBackend(std::vector<ScriptLine> lines, std::string script_name, std::string base_dir);

    void poll(PollKind kind) override;
    std::uint64_t now_us() override { return clock_us_; }
    void beep() override { ++beeps_; }

    // Runs the lines left after the program ended: checks and outputs only.
    // Returns 0, or kStatusCheckFailed.
    int finish_after_end();

    std::uint64_t clock_us() const { return clock_us_; }
    int beeps() const { return beeps_; }

  private:
    void run_due_lines();
    void execute(const ScriptLine& line, bool program_running);
    bool text_visible(const std::string& text) const;
    std::string path_of(const std::string& path) const;
    [[noreturn]] void fail(const ScriptLine& line, const std::string& message) const;

    std::vector<ScriptLine> lines_;
    std::size_t next_ = 0;
    std::string script_name_;
    std::string base_dir_;  // the runner's own current directory
    std::uint64_t clock_us_ = 0;
    std::uint64_t wait_until_us_ = 0;
    const ScriptLine* waiting_text_ = nullptr;
    std::uint64_t text_deadline_us_ = 0;
    int beeps_ = 0;
};

// Parses and runs a script; returns the runner's exit status. Messages go to
// standard error, the program's output to standard output.
int run_script(const std::string& source, const RunOptions& options);

}  // namespace pela::headless
