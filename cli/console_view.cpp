/*
 * Writes messages and one rewritable progress line to a single descriptor, with mutex_ serialising
 * both because workers and the controlling thread call in. The progress line is redrawn in place
 * with a carriage return and an erase-to-end sequence. It is cleared before each message so the
 * two never mix on one line.
 */
#include "cli/console_view.h"

#include <unistd.h>

#include <cerrno>

namespace veskaro::cli {
namespace {

constexpr auto kProgressPeriod = std::chrono::seconds(1);

}  // namespace

ConsoleView::ConsoleView(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}

void ConsoleView::Write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write interrupted by a signal is retried; any other error, or a write of zero bytes, drops
    // the rest silently.
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void ConsoleView::EndLine() {
  if (!lineShown_) return;
  Write("\r\x1b[K");
  lineShown_ = false;
}

void ConsoleView::ShowLine(const std::string& text) {
  Write("\r" + text + "\x1b[K");
  lineShown_ = true;
}

void ConsoleView::ShowMessage(const std::string& text) {
  std::lock_guard lock(mutex_);
  EndLine();
  Write(text + "\n");
}

void ConsoleView::PostCommand(int command) {
  if (command == scan::kCommandDiffGaveUp) diffGaveUp_.store(true);
}

void ConsoleView::ShowProgress(const std::string& statusLine, std::uint32_t) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  // Redraws at most once per second, except for the first line after none was shown.
  if (lineShown_ && now - lastProgress_ < kProgressPeriod) return;
  lastProgress_ = now;
  ShowLine(statusLine);
}

void ConsoleView::SetStatusLine(const std::string& text) {
  if (!terminal_) return;
  std::lock_guard lock(mutex_);
  lastProgress_ = std::chrono::steady_clock::now();
  ShowLine(text);
}

void ConsoleView::FinishProgress() {
  std::lock_guard lock(mutex_);
  // A newline keeps the last progress text on screen instead of erasing it.
  if (lineShown_) Write("\n");
  lineShown_ = false;
}

}  // namespace veskaro::cli
