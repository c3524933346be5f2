#pragma once
// Lists folders ahead of the walk on a helper thread. The walk is bound by system calls (one
// statx per entry), so a second thread reading the folders the walk will enter later nearly
// halves its time. The tree itself is only ever touched by the walk's thread, in the same
// order as without the helper, so the result does not change.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dir_enum.h"
#include "scan/entry_node.h"
#include "scan/run_state.h"

namespace veskaro::scan {

// The records of one folder as the helper read them.
struct FolderListing {
  bool opened = false;  // false: the folder could not be listed
  std::vector<platform::DirRecord> records;  // cFileName points into names
  std::string names;
};

class FolderPrefetcher {
 public:
  // Starts the helper thread; it ends early when state's stop flag is set.
  explicit FolderPrefetcher(const RunState& state);
  // Stops and joins the helper; listings not taken are dropped.
  ~FolderPrefetcher();
  FolderPrefetcher(const FolderPrefetcher&) = delete;
  FolderPrefetcher& operator=(const FolderPrefetcher&) = delete;

  // Queues folders (with their paths) that the walk will enter later; the helper reads the
  // latest request first, which is what the walk needs soonest after its current folder.
  void Request(std::vector<std::pair<NodeRef, std::string>> folders);
  // The listing of folder: at once when it is read, after a wait when it is being read.
  // nullptr when the helper has not begun it (the request is withdrawn: the caller reads the
  // folder itself) or was never asked.
  std::unique_ptr<FolderListing> Take(NodeRef folder);

 private:
  enum class Stage { kQueued, kReading, kDone };
  struct Slot {
    Stage stage = Stage::kQueued;
    std::string path;
    std::unique_ptr<FolderListing> listing;
  };

  void Run();
  void WaitForWork(std::unique_lock<std::mutex>& lock);
  bool Read(platform::DirReader& reader, const std::string& path, FolderListing& listing);

  const RunState& state_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::unordered_map<NodeRef, Slot> slots_;
  std::vector<NodeRef> queue_;  // a stack; may hold folders withdrawn meanwhile
  bool quit_ = false;
  bool helperSleeping_ = false;  // the helper waits on work_
  bool walkWaiting_ = false;     // the walk waits on done_
  std::atomic<std::size_t> queued_{0};  // queue_.size(), for the helper's spin
  std::thread thread_;
};

}  // namespace veskaro::scan
