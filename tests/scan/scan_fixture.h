#pragma once
// Helpers of the scan tests: a tree scanned from a real temporary folder and a readable
// dump of it in list order.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/app_settings.h"
#include "scan/enumeration.h"
#include "scan/entry_node.h"
#include "scan/run_state.h"
#include "scan/scan_job.h"
#include "support/temp_dir.h"

namespace veskaro::scan::test {

inline void UseTokyoTime() {
  ::setenv("TZ", "Asia/Tokyo", 1);
  ::tzset();
}

// Sets a file's last-write time (links not followed).
inline bool SetWriteTime(const std::string& path, std::time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// A tree and the job that builds it.
struct Scanned {
  explicit Scanned(const config::AppSettings& s, const std::string& folder) : settings(s), job(settings, state, tree) {
    tree.CreateRoot(folder);
  }
  bool Enumerate() { return EnumerateFolder(job, tree.root()); }

  config::AppSettings settings;
  RunState state;
  EntryTree tree;
  ScanJob job;
};

// The tree in list order, folder by folder (depth first): a folder as "D relative/path/",
// an entry as "F name" (its stream entries as "S name").
inline std::vector<std::string> Dump(const EntryTree& tree) {
  std::vector<std::string> lines;
  const std::string_view rootPath = tree.Path(tree.root());
  std::vector<NodeRef> pending{tree.root()};
  while (!pending.empty()) {
    const NodeRef folder = pending.back();
    pending.pop_back();
    lines.push_back("D " + std::string(tree.Path(folder).substr(rootPath.size())));
    for (NodeRef e = tree[folder].pNext; e != kNoNode; e = tree[e].pNext)
      lines.push_back((tree[e].dwStreamId ? "S " : "F ") + std::string(tree.Name(e)));
    std::vector<NodeRef> children;
    for (NodeRef c = tree.Child(folder); c != kNoNode; c = tree.Sibling(c)) children.push_back(c);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return lines;
}

// The entry named name in folder's chain, or kNoNode.
inline NodeRef FindEntry(const EntryTree& tree, NodeRef folder, std::string_view name) {
  for (NodeRef e = tree[folder].pNext; e != kNoNode; e = tree[e].pNext)
    if (tree.Name(e) == name) return e;
  return kNoNode;
}

}  // namespace veskaro::scan::test
