#pragma once
// The scan worker: one job from the chosen folder to a written list file.
#include <cstdint>
#include <functional>
#include <string>

#include "config/app_settings.h"
#include "scan/entry_node.h"
#include "scan/run_state.h"

namespace veskaro::scan {

// Everything a job reads and writes besides the tree. The settings must not change while the
// job runs.
struct ScanContext {
  const config::AppSettings& settings;
  RunState& state;
  WorkerEvents& events;
  std::string exeFolder;                        // the program's folder, ending with "/"
  std::function<std::int64_t()> now;            // calendar seconds; the list file's time
};

// The list-file writer as the worker sees it: writes the finished tree into outputFolder,
// stores the path in state.sCSVFile, reports its own failures. Returns success. With
// iOutputType 1 it computes the formatted layout first (the engine does not depend on output/).
class ListFileWriter {
 public:
  virtual ~ListFileWriter() = default;
  virtual bool WriteListFile(const std::string& outputFolder, EntryTree& tree, ScanContext& context) = 0;
};

// Runs one job on the calling thread. Precondition: settings.SearchFolder is a full folder path
// ending with "/" and state.pScanThread is already true; the job clears it as its last act.
void ScanWorker(ScanContext& context, ListFileWriter& writer);

}  // namespace veskaro::scan
