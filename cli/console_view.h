#pragma once
// The command-line program's side of run control: messages on standard error, one per message;
// a progress line on standard error, refreshed about once a second, only when it is a terminal.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "app/run_control.h"
#include "config/settings_file.h"
#include "scan/run_state.h"

namespace veskaro::cli {

class ConsoleView : public app::RunView, public scan::WorkerEvents, public config::MessageSink {
 public:
  // fd: where messages and progress go (standard error).
  explicit ConsoleView(int fd);

  // Messages come from the controlling thread and from the workers.
  void ShowMessage(const std::string& text) override;
  void PostCommand(int command) override;

  void ShowProgress(const std::string& statusLine, std::uint32_t fileCount) override;
  void SetStatusLine(const std::string& text) override;

  // Takes a pending "the difference worker gave up" command.
  bool TakeDiffGaveUp() { return diffGaveUp_.exchange(false); }
  // Ends the progress line, if one is shown.
  void FinishProgress();

 private:
  void ShowLine(const std::string& text);  // with mutex_ held
  void EndLine();                          // with mutex_ held
  void Write(const std::string& bytes);

  int fd_;
  bool terminal_;
  std::mutex mutex_;
  bool lineShown_ = false;
  std::chrono::steady_clock::time_point lastProgress_{};
  std::atomic<bool> diffGaveUp_{false};
};

}  // namespace veskaro::cli
