#pragma once
// What the tree operations of one scan share: the settings, the run state, the tree being
// built and a few buffers reused from folder to folder.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "config/app_settings.h"
#include "platform/dir_enum.h"
#include "scan/entry_node.h"
#include "scan/run_state.h"

namespace veskaro::scan {

// Type names of one job, by extension: the text depends only on the name's extension, so
// GIO is asked once per extension.
class TypeNameTable {
 public:
  // Index of the type name of the file called name (or of a folder) in tree's type names.
  std::uint16_t ForFile(EntryTree& tree, std::string_view name);
  std::uint16_t ForFolder(EntryTree& tree);

 private:
  std::unordered_map<std::string, std::uint16_t> byExtension_;
  std::int32_t folder_ = -1;
};

struct ScanJob {
  ScanJob(const config::AppSettings& s, RunState& r, EntryTree& t) : settings(s), state(r), tree(t) {}
  ScanJob(const ScanJob&) = delete;
  ScanJob& operator=(const ScanJob&) = delete;

  const config::AppSettings& settings;
  RunState& state;
  EntryTree& tree;

  TypeNameTable typeNames;
  platform::DirReader reader;  // the one open enumeration handle of the job
  std::string scratch;         // path building
  bool helperThread = true;    // folders read ahead on a second thread; same result either way

  bool StopRequested() const { return state.StopRequested(); }
  void CountEntry() { state.nFileCount.fetch_add(1, std::memory_order_relaxed); }
};

}  // namespace veskaro::scan
