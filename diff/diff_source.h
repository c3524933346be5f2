#pragma once
// The difference source: chooses the older list file of a comparison, names the difference
// file and creates it empty. Runs on the user-interface side after a finished scan when
// bDifferenceFile is on.
#include <string>
#include <string_view>

#include "config/app_settings.h"
#include "config/ini_store.h"
#include "scan/run_state.h"

namespace veskaro::diff {

enum class DiffSourceOutcome {
  kStart,               // sOldCSVFile, sNewCSVFile and sDiffFile are set; start the worker
  kNoOlderFile,         // LastWriteCSVFile was empty; sCSVFile is now recorded there
  kOlderUnreadable,     // the recorded older file cannot be read; sCSVFile is now recorded
  kChosenMissing,       // the chosen older file (sSelectedDiffFile) cannot be read
  kDiffFileNotCreated,  // the difference file cannot be created; sDiffFile unchanged
};

struct DiffSourceContext {
  const config::AppSettings& settings;  // bDiffTimeFile, sSelectedDiffFile, sOutputFolder
  scan::RunState& state;                // reads sCSVFile; writes sOldCSVFile, sNewCSVFile, sDiffFile
  scan::WorkerEvents& events;           // messages (UTF-8)
  config::IniStore& ini;                // the settings file
};

// The difference-source step. Shows its own messages; posts no command.
DiffSourceOutcome PrepareDiffSource(DiffSourceContext& context);

// Name of the difference file in the latest-file mode: beside the older file, "Diff_" + its
// name (extension kept).
std::string LatestModeDiffPath(std::string_view olderPath);
// Name in the chosen-file mode: outputFolder (as stored) + "Diff_" + the older file's name cut
// at its last "." + ".csv".
std::string ChosenModeDiffPath(std::string_view outputFolder, std::string_view olderPath);

}  // namespace veskaro::diff
