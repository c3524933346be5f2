#pragma once
// State shared by the user-interface side and the running worker. Each member has one writer
// at a time; the counters and flags are atomics. Strings are written by the worker before it
// clears its running marker (release) and read by the other side after it saw the marker clear
// (acquire).
#include <atomic>
#include <cstdint>
#include <string>

namespace veskaro::scan {

// Commands the workers post to the user-interface side.
inline constexpr int kCommandWritingBegins = 110;  // scan worker: phase 2 starts
inline constexpr int kCommandDiffGaveUp = 114;     // difference worker stopped after a message

struct RunState {
  // Running markers: true from before the worker starts until its last act.
  std::atomic<bool> pScanThread{false};
  std::atomic<bool> pDiffThread{false};

  std::atomic<std::int32_t> bStop{0};
  std::atomic<std::uint32_t> nFolderCount{0};
  std::atomic<std::uint32_t> nFileCount{0};
  std::atomic<std::uint32_t> nFileTotal{0};

  std::string sCSVFile;
  std::string sDiffFile;
  std::string sOldCSVFile;
  std::string sNewCSVFile;
  std::uint32_t nScanFolders = 0;
  std::uint32_t nScanFiles = 0;

  std::uint32_t nMakeFolders = 0;
  std::uint32_t nDeleteFolders = 0;
  std::uint32_t nMakeFiles = 0;
  std::uint32_t nDeleteFiles = 0;
  std::uint32_t nUpdateFiles = 0;

  std::string sArgFolder;

  // Set by the list-file writer when a write failed (disk full): the run counts as failed.
  std::atomic<bool> bListWriteFailed{false};

  bool StopRequested() const { return bStop.load(std::memory_order_relaxed) != 0; }
};

// How a worker reaches the user. The desktop program shows OK message boxes and queues the
// commands to its main dialog; the command-line program writes messages to standard error.
class WorkerEvents {
 public:
  virtual ~WorkerEvents() = default;
  // Shows text (UTF-8) and returns once the user has taken note of it.
  virtual void ShowMessage(const std::string& text) = 0;
  // Posts a command (kCommandWritingBegins, kCommandDiffGaveUp) to the user-interface side.
  virtual void PostCommand(int command) = 0;
};

}  // namespace veskaro::scan
