#pragma once
// A WorkerEvents that records what the worker showed and posted.
#include <string>
#include <vector>

#include "scan/run_state.h"

namespace veskaro::test {

class RecordingEvents : public scan::WorkerEvents {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void PostCommand(int command) override { commands.push_back(command); }

  std::vector<std::string> messages;
  std::vector<int> commands;
};

// Joins lines with CR LF after each, as the list-file writer ends them.
inline std::string CrLf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace veskaro::test
