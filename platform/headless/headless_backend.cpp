/*
 * Drives a program from a script in virtual time. Each poll moves the clock one step and then runs
 * script lines until one has to wait; handlers set those waits through wait_ms and wait_for_text,
 * and call fail when a check does not hold. The exceptions thrown here unwind through the
 * program's polling to stop it. After the program has ended, finish_after_end resumes the list at
 * next_.
 */
#include "platform/headless/headless_backend.h"

#include <cstdio>

#include "platform/headless/script_commands.h"
#include "platform/virtual_machine.h"

namespace pela::headless {

namespace {

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

HeadlessBackend::HeadlessBackend(std::vector<ScriptLine> lines, std::string base_dir)
    : lines_(std::move(lines)), base_dir_(std::move(base_dir)) {}

void HeadlessBackend::poll(PollKind) {
    clock_us_ += kPollStepUs;
    run_due_lines();
}

void HeadlessBackend::run_due_lines() {
    // One poll runs as many lines as it can, since no virtual time passes between them; a line
    // that sets a wait ends the round on the next turn of the loop.
    for (;;) {
        if (clock_us_ < wait_until_us_) return;
        if (waiting_text_) {
            if (text_visible(waiting_text_->text)) {
                waiting_text_ = nullptr;
            } else if (clock_us_ >= text_deadline_us_) {
                fail(*waiting_text_,
                     "text " + quoted(waiting_text_->text) + " on the text plane within " +
                         std::to_string(waiting_text_->numbers[0]) + " ms, not found");
            } else {
                return;
            }
        }
        if (next_ >= lines_.size()) throw ScriptEnded{};
        execute(lines_[next_++]);
    }
}

void HeadlessBackend::execute(const ScriptLine& line) {
    if (program_running_ || line.command->when == When::AlsoAfterEnd)
        line.command->handler(*this, line);
}

void HeadlessBackend::wait_ms(long ms) {
    // Counted from the current poll: a wait of 40 run at clock 100 lasts until 40100 us, 400 polls
    // later.
    wait_until_us_ = clock_us_ + static_cast<std::uint64_t>(ms) * 1000;
}

void HeadlessBackend::wait_for_text(const ScriptLine& line, long within_ms) {
    // Points into lines_, which must therefore stay unchanged while the text is awaited.
    waiting_text_ = &line;
    text_deadline_us_ = clock_us_ + static_cast<std::uint64_t>(within_ms) * 1000;
}

bool HeadlessBackend::text_visible(const std::string& text) const {
    // Searched row by row, so a text that runs over into the next row is not found.
    for (int row = 0; row < kTextRows; ++row)
        if (machine.text.row_text(row).find(text) != std::string::npos) return true;
    return false;
}

std::string HeadlessBackend::path_of(const std::string& path) const {
    if (!path.empty() && path[0] == '/') return path;
    return base_dir_ + "/" + path;
}

void HeadlessBackend::fail(const ScriptLine& line, const std::string& message,
                           int line_number) const {
    std::string where;
    for (const SourceFile *file = line.source->included_from.get(), *inner = line.source.get();
         file; inner = file, file = file->included_from.get())
        where += (where.empty() ? " (included from " : ", ") + file->name + ":" +
                 std::to_string(inner->included_at);
    if (!where.empty()) where += ")";
    std::fprintf(stderr, "%s:%d: expected %s%s\n", line.source->name.c_str(),
                 line_number ? line_number : line.line_number, message.c_str(), where.c_str());
    throw CheckFailed{};
}

int HeadlessBackend::finish_after_end() {
    // From here on execute skips the lines marked as input.
    program_running_ = false;
    try {
        // A wait-text still waiting when the program ended can only be met by
        // the final text plane.
        if (waiting_text_) {
            const ScriptLine& line = *waiting_text_;
            waiting_text_ = nullptr;
            if (!text_visible(line.text))
                fail(line, "text " + quoted(line.text) +
                               " on the text plane before the program ended, not found");
        }
        for (; next_ < lines_.size(); ++next_) execute(lines_[next_]);
    } catch (const CheckFailed&) {
        return kStatusCheckFailed;
    }
    return 0;
}

}  // namespace pela::headless
