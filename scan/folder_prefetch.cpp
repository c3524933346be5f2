#include "scan/folder_prefetch.h"

#include <pthread.h>

#include <chrono>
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
    queued_.store(1);  // ends a spin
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
    queued_.store(queue_.size(), std::memory_order_release);
    if (!helperSleeping_) return;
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
  walkWaiting_ = true;
  done_.wait(lock, [&] { return slots_.find(folder)->second.stage == Stage::kDone; });
  walkWaiting_ = false;
  it = slots_.find(folder);
  std::unique_ptr<FolderListing> listing = std::move(it->second.listing);
  slots_.erase(it);
  return listing;
}

void FolderPrefetcher::Run() {
  pthread_setname_np(pthread_self(), "folder-reader");
  platform::DirReader reader;  // the helper's own handle
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty() && !quit_) WaitForWork(lock);
    if (quit_) return;
    const NodeRef folder = queue_.back();
    queue_.pop_back();
    queued_.store(queue_.size(), std::memory_order_relaxed);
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
    if (walkWaiting_) done_.notify_all();
  }
}

// New requests come about once per folder the walk reads, often microseconds apart: a short
// spin before sleeping saves a sleep and a wake-up on both sides each time.
void FolderPrefetcher::WaitForWork(std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
  while (queued_.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  lock.lock();
  helperSleeping_ = true;
  work_.wait(lock, [&] { return quit_ || !queue_.empty(); });
  helperSleeping_ = false;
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
