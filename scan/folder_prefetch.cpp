#include "scan/folder_prefetch.h"

#include <new>

namespace veskaro::scan {
namespace {

// A larger folder is left to the walk, which reads it without holding all its records.
constexpr std::size_t kMaxRecords = 1 << 16;

}  // namespace

FolderPrefetcher::FolderPrefetcher(const RunState& state) : state_(state), thread_([this] { Run(); }) {}

FolderPrefetcher::~FolderPrefetcher() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  work_.notify_all();
  thread_.join();
}

void FolderPrefetcher::Request(std::vector<std::pair<NodeRef, std::string>> folders) {
  {
    std::lock_guard lock(mutex_);
    for (auto& [folder, path] : folders) {
      slots_[folder].path = std::move(path);
      queue_.push_back(folder);
    }
  }
  work_.notify_one();
}

std::unique_ptr<FolderListing> FolderPrefetcher::Take(NodeRef folder) {
  std::unique_lock lock(mutex_);
  auto it = slots_.find(folder);
  if (it == slots_.end()) return nullptr;
  if (it->second.stage == Stage::kQueued) {
    slots_.erase(it);
    return nullptr;
  }
  done_.wait(lock, [&] { return slots_.find(folder)->second.stage == Stage::kDone; });
  it = slots_.find(folder);
  std::unique_ptr<FolderListing> listing = std::move(it->second.listing);
  slots_.erase(it);
  return listing;
}

void FolderPrefetcher::Run() {
  platform::DirReader reader;  // the helper's own handle
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return quit_ || !queue_.empty(); });
    if (quit_) return;
    const NodeRef folder = queue_.front();
    queue_.pop_front();
    auto it = slots_.find(folder);
    if (it == slots_.end() || it->second.stage != Stage::kQueued) continue;
    it->second.stage = Stage::kReading;
    const std::string path = std::move(it->second.path);
    lock.unlock();

    auto listing = std::make_unique<FolderListing>();
    const bool complete = Read(reader, path, *listing);

    lock.lock();
    Slot& slot = slots_.find(folder)->second;
    if (complete) slot.listing = std::move(listing);  // else the walk reads it itself
    slot.stage = Stage::kDone;
    done_.notify_all();
  }
}

// False when reading was cut short (stop, memory, a very large folder): the listing must not
// be used.
bool FolderPrefetcher::Read(platform::DirReader& reader, const std::string& path, FolderListing& listing) {
  try {
    listing.opened = reader.Open(path);
    if (!listing.opened) return true;
    std::vector<std::size_t> offsets;
    platform::DirRecord record;
    while (reader.Next(record)) {
      offsets.push_back(listing.names.size());
      listing.names.append(record.cFileName);
      listing.records.push_back(record);
      if (state_.StopRequested() || listing.records.size() >= kMaxRecords) {
        reader.Close();
        return false;
      }
    }
    reader.Close();
    for (std::size_t i = 0; i < offsets.size(); ++i)
      listing.records[i].cFileName =
          std::string_view(listing.names).substr(offsets[i], listing.records[i].cFileName.size());
    return true;
  } catch (const std::bad_alloc&) {
    reader.Close();
    return false;
  }
}

}  // namespace veskaro::scan
