#pragma once
// The difference worker: merges an older and a newer list file line by line into the
// difference file, in one pass over each file, holding one line of each in memory.
#include <cstdint>

#include "config/app_settings.h"
#include "scan/run_state.h"

namespace veskaro::diff {

// One comparison. The worker reads bExecTime, bComment and CodePage of the settings and the
// paths sOldCSVFile, sNewCSVFile and sDiffFile of the run state once, at its start.
struct DiffContext {
  const config::AppSettings& settings;
  scan::RunState& state;
  scan::WorkerEvents& events;
};

// The five totals of a comparison, in the order of the difference file's totals lines.
struct DiffTotals {
  std::uint32_t nMakeFolders = 0;
  std::uint32_t nDeleteFolders = 0;
  std::uint32_t nMakeFiles = 0;
  std::uint32_t nDeleteFiles = 0;
  std::uint32_t nUpdateFiles = 0;

  bool operator==(const DiffTotals&) const = default;
};

// The totals last stored in the run state (valid once pDiffThread was seen cleared).
DiffTotals StoredTotals(const scan::RunState& state);

enum class DiffEnd {
  kFinished,  // every record compared; totals stored, bStop 0, pDiffThread cleared
  kStopped,   // bStop was seen during the merge: the totals of what was counted are written
              // and stored, then the worker ends as on kFinished
  kFailed,    // a message was shown and kCommandDiffGaveUp posted; totals not stored and
              // pDiffThread left set: the command's handler (the Cancel of the comparison)
              // clears it and sets bStop
};

// Runs one comparison on the calling thread (a thread procedure calls it and ignores the
// result). Preconditions: state.pDiffThread is already true, nFolderCount and nFileCount are
// zeroed, sDiffFile was created by the difference-source step. On success the last act is
// clearing pDiffThread with a release store, after the totals are stored.
// Messages are UTF-8; file names shown in them are converted from the code page.
DiffEnd DiffWorker(DiffContext& context);

// Asks a running worker to stop; it polls the flag after every merge step.
inline void RequestDiffStop(scan::RunState& state) { state.bStop.store(1, std::memory_order_relaxed); }

}  // namespace veskaro::diff
