/*
 * Builds the scanned tree and then shapes it. EnumerateFolder walks depth-first with an explicit
 * stack; ListFolder reads each folder's records from the job's DirReader or from a listing the
 * prefetch helper already read, keeps files that pass PassesFileConditions, makes nodes with
 * CreateEntry and sorts the folder's entry chain and subfolder list by code-page keys.
 * PruneByFolderDate then drops the entries of folders failing the creation-date condition and
 * unlinks those with nothing kept below, bottom-up, while FoldersInPreOrder and CountFiles give
 * later passes their order and file counts. The building and sorting steps turn allocation failure
 * into a failure result.
 */
#include "scan/enumeration.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "platform/codepage.h"
#include "scan/entry_details.h"
#include "scan/folder_prefetch.h"
#include "scan/key_order.h"

namespace veskaro::scan {
namespace {

// Only a to z change; bytes of multibyte characters pass unchanged.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

// The last n bytes of text (all of it when shorter), upper-cased, equal token.
bool TailEquals(std::string_view text, std::string_view token) {
  // The token matches any extension ending with it: extension "tgz" with token "GZ" compares "gz"
  // and passes, while extension "z" is shorter, keeps length 1 and fails.
  const std::string_view tail = text.size() > token.size() ? text.substr(text.size() - token.size()) : text;
  if (tail.size() != token.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (UpperAscii(tail[i]) != token[i]) return false;
  return true;
}

// A file time meets a date condition. A time whose high half is 0 or 0x80000000 is unset.
bool FileDatePasses(platform::FileTime t, config::PackedDate condition) {
  const std::uint32_t high = platform::HighHalf(t);
  // An unset time fails the condition rather than passing it.
  if (high == 0 || high == 0x80000000u) return false;
  config::PackedDate date = 0;
  return PackedLocalDate(t, date) && config::DatePasses(date, condition);
}

bool FolderDatePasses(platform::FileTime t, config::PackedDate condition) {
  if (platform::IsUnsetFileTime(t)) return false;
  config::PackedDate date = 0;
  return PackedLocalDate(t, date) && config::DatePasses(date, condition);
}

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Sort keys of one level, in the code page's form.
struct SortItem {
  // After ConvertKeys this is the code-page form; entries then replace it by SplitNameKeys' first
  // key, while folders sort on the whole converted name with second left empty.
  std::string_view first;
  std::string_view second;
  std::string_view raw;  // the name itself: orders names whose keys are equal
  NodeRef ref = kNoNode;
};

// Fills items[i].first with the code-page form of items[i].raw. Non-ASCII texts are converted
// once into storage; ASCII texts are their own form.
void ConvertKeys(std::vector<SortItem>& items, std::string& storage, platform::CodePage page) {
  struct Span {
    std::size_t offset;
    std::size_t length;
  };
  constexpr std::size_t kOwnForm = static_cast<std::size_t>(-1);
  // Offsets are kept rather than views because storage may reallocate as later names are appended;
  // the views are made only after all conversions.
  std::vector<Span> spans(items.size(), Span{kOwnForm, 0});
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (IsAscii(items[i].raw)) continue;
    spans[i].offset = storage.size();
    platform::AppendToCodePage(storage, items[i].raw, page);
    spans[i].length = storage.size() - spans[i].offset;
  }
  for (std::size_t i = 0; i < items.size(); ++i)
    items[i].first = spans[i].offset == kOwnForm ? items[i].raw
                                                 : std::string_view(storage).substr(spans[i].offset, spans[i].length);
}

// By the two keys, then by the name's own bytes, so that the order never depends on the
// order the file system returned.
void SortItems(std::vector<SortItem>& items, platform::CodePage page) {
  std::sort(items.begin(), items.end(), [page](const SortItem& a, const SortItem& b) {
    if (int c = CompareKeyText(a.first, b.first, page)) return c < 0;
    if (int c = CompareKeyText(a.second, b.second, page)) return c < 0;
    return a.raw < b.raw;
  });
}

// The name of a folder: its path without the trailing separator, after the one before it.
std::string_view FolderName(std::string_view path) {
  // "/a/b/" gives "b"; the root "/" gives "".
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// kDone also covers a folder that could not be opened; kFailed comes only from allocation failures
// while creating or sorting entries.
enum class Listing { kDone, kStopped, kFailed };

void AppendToChain(EntryTree& tree, NodeRef folder, NodeRef& tail, NodeRef entry) {
  if (tail == kNoNode)
    tree[folder].pNext = entry;
  else
    tree[tail].pNext = entry;
  // The tail then moves past the stream entries CollectStreams linked behind entry, so the next
  // entry follows them.
  tail = entry;
  while (tree[tail].pNext != kNoNode) tail = tree[tail].pNext;  // past its stream entries
}

void AppendToFolders(EntryTree& tree, NodeRef folder, NodeRef& tail, NodeRef sub) {
  if (tail == kNoNode)
    tree.Folder(folder).pChild = sub;
  else
    tree.Folder(tail).pSibling = sub;
  tail = sub;
}

// The records of one folder: read here through the job's handle, or handed over by the
// helper thread.
class RecordSource {
 public:
  // A listing from the helper is replayed instead of reading the folder; the job's reader is
  // closed when the source goes away, on every return path.
  RecordSource(platform::DirReader& reader, std::unique_ptr<FolderListing> listing)
      : reader_(reader), listing_(std::move(listing)) {}
  ~RecordSource() { reader_.Close(); }

  // With a listing, whether the helper managed to open the folder.
  bool Open(const std::string& path) { return listing_ ? listing_->opened : reader_.Open(path); }
  bool Next(platform::DirRecord& record) {
    if (!listing_) return reader_.Next(record);
    if (next_ >= listing_->records.size()) return false;
    record = listing_->records[next_++];
    return true;
  }
  void Close() { reader_.Close(); }

 private:
  platform::DirReader& reader_;
  std::unique_ptr<FolderListing> listing_;
  std::size_t next_ = 0;
};

// Reads one folder into its chain and subfolder list and sorts both. The folder's handle is
// closed before this returns.
Listing ListFolder(ScanJob& job, NodeRef folder, std::unique_ptr<FolderListing> listing) {
  EntryTree& tree = job.tree;
  const config::AppSettings& settings = job.settings;
  RecordSource reader(job.reader, std::move(listing));
  // A folder that cannot be opened stays in the tree with nothing listed, and the walk goes on.
  if (!reader.Open(std::string(tree.Path(folder)))) return Listing::kDone;

  NodeRef tail = kNoNode;
  // The chain may already hold the folder's own stream entries, and appends must begin after them;
  // the subfolder list is walked to its end the same way.
  for (NodeRef e = tree[folder].pNext; e != kNoNode; e = tree[e].pNext) tail = e;
  NodeRef subTail = kNoNode;
  for (NodeRef f = tree.Child(folder); f != kNoNode; f = tree.Sibling(f)) subTail = f;

  platform::DirRecord record;
  while (reader.Next(record)) {
    // Files must pass the file conditions; folders are kept out only when hidden and
    // FolderAttributes is not 1, their date being decided later by PruneByFolderDate.
    if (!record.IsDirectory()) {
      if (PassesFileConditions(settings, record)) {
        const NodeRef entry = CreateEntry(job, record, folder);
        if (entry == kNoNode) {
          reader.Close();
          return Listing::kFailed;
        }
        AppendToChain(tree, folder, tail, entry);
      }
    } else if ((record.dwFileAttributes & platform::kFileAttrHidden) == 0 || settings.FolderAttributes == 1) {
      const NodeRef sub = CreateEntry(job, record, folder);
      if (sub == kNoNode) {
        reader.Close();
        return Listing::kFailed;
      }
      AppendToFolders(tree, folder, subTail, sub);
    }
    // Stop is checked after each record, so the folder read so far is left unsorted and kStopped
    // is returned.
    if (job.StopRequested()) break;
  }
  reader.Close();
  if (job.StopRequested()) return Listing::kStopped;

  if (tree[folder].pNext != kNoNode) {
    const NodeRef first = SortEntryChain(job, tree[folder].pNext);
    if (first == kNoNode) return Listing::kFailed;
    tree[folder].pNext = first;
  }
  if (tree.Child(folder) != kNoNode) {
    const NodeRef first = SortFolderList(job, tree.Child(folder));
    if (first == kNoNode) return Listing::kFailed;
    tree.Folder(folder).pChild = first;
  }
  return Listing::kDone;
}

// The folder-date decision of one folder whose subfolders are decided already. Returns
// whether it stays.
bool DecideFolder(ScanJob& job, NodeRef node, NodeRef prev, bool childKept) {
  EntryTree& tree = job.tree;
  const config::AppSettings& settings = job.settings;
  // Passes when bFolderCreateTime is 0 or the creation date meets FolderCreateTime.
  const bool passes = settings.bFolderCreateTime == 0 ||
                      FolderDatePasses(tree[node].ftCreationTime, settings.FolderCreateTime);
  const NodeRef parent = tree[node].pParent;
  if (passes) {
    // A passing folder keeps its entries, but with FileLine 0 their names are blanked.
    if (settings.FileLine == 0)
      for (NodeRef e = tree[node].pNext; e != kNoNode; e = tree[e].pNext) tree.ClearName(e);
    if (parent != kNoNode) tree.Folder(parent).nFolders += 1;
  } else {
    // A failing folder loses its entries, yet stays in the tree when a subfolder below it is kept.
    FreeEntryChain(tree, tree[node].pNext);
    tree[node].pNext = kNoNode;
  }
  // Subfolders are decided first, so node's nFolders already counts its kept descendants and is
  // passed up even when node fails: a failing folder with two kept children adds 2 to its parent.
  if (parent != kNoNode) tree.Folder(parent).nFolders += tree.Folder(node).nFolders;

  if (parent == kNoNode) return passes || childKept;  // the root is never removed
  if (passes || childKept) return true;
  const NodeRef next = tree.Sibling(node);
  // prev is the parent when node heads the child list, else the sibling before it.
  if (prev == parent)
    tree.Folder(prev).pChild = next;
  else
    tree.Folder(prev).pSibling = next;
  FreeFolderTree(tree, node);
  return false;
}

// A snapshot, so unlinking folders while deciding them does not disturb the walk.
std::vector<NodeRef> SiblingsFrom(const EntryTree& tree, NodeRef first) {
  std::vector<NodeRef> list;
  for (NodeRef f = first; f != kNoNode; f = tree.Sibling(f)) list.push_back(f);
  return list;
}

}  // namespace

bool PackedLocalDate(platform::FileTime t, config::PackedDate& out) {
  platform::LocalFields fields;
  // False when the conversion to local fields fails.
  if (!platform::FileTimeToLocalFields(t, fields)) return false;
  out = config::PackDate(fields.year, fields.month, fields.day);
  return true;
}

bool PassesExtensionList(std::string_view name, std::string_view list) {
  // With an empty list only names with no "." at all pass, so ".profile" fails here although a
  // non-empty list treats it as having no extension.
  if (list.empty()) return name.find('.') == std::string_view::npos;
  const auto dot = name.rfind('.');
  const std::string_view extension =
      (dot == std::string_view::npos || dot == 0) ? std::string_view{} : name.substr(dot + 1);
  std::string upper(list);
  // The list is upper-cased once, so TailEquals upper-cases only the extension side.
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperAscii);
  std::string_view rest = upper;
  for (;;) {
    // Tokens split at ";" and an empty token matches names without extension: with list
    // "txt;;log", "README" fails "TXT", then meets the empty token and passes, and "a.txt" passes
    // on "TXT".
    if (rest.front() == ';') {  // an empty token: names without extension
      if (extension.empty()) return true;
      rest.remove_prefix(1);
      if (rest.empty()) return false;
      continue;
    }
    const auto semicolon = rest.find(';');
    if (semicolon == std::string_view::npos) return TailEquals(extension, rest);
    if (TailEquals(extension, rest.substr(0, semicolon))) return true;
    rest.remove_prefix(semicolon + 1);
    if (rest.empty()) return false;
  }
}

bool PassesFileConditions(const config::AppSettings& settings, const platform::DirRecord& record) {
  // Hidden files are kept only with FileAttributes 1; each date condition applies when its flag is
  // 1, the extension list when its flag is non-zero.
  if ((record.dwFileAttributes & platform::kFileAttrHidden) != 0 && settings.FileAttributes != 1) return false;
  if (settings.bFileCreateTime == 1 && !FileDatePasses(record.ftCreationTime, settings.FileCreateTime))
    return false;
  if (settings.bFileLastWriteTime == 1 && !FileDatePasses(record.ftLastWriteTime, settings.FileLastWriteTime))
    return false;
  if (settings.bFileExtension != 0 && !PassesExtensionList(record.cFileName, settings.FileExtension))
    return false;
  return true;
}

NodeRef CreateEntry(ScanJob& job, const platform::DirRecord& record, NodeRef parent) {
  EntryTree& tree = job.tree;
  try {
    FindData data;
    data.ftCreationTime = record.ftCreationTime;
    data.ftLastWriteTime = record.ftLastWriteTime;
    data.nFileSize = record.nFileSize;
    data.dwFileAttributes = static_cast<std::uint8_t>(record.dwFileAttributes);
    NodeRef node;
    if (record.IsDirectory()) {
      // A folder's path is the parent's path plus its name and a "/", which is not doubled when
      // the name already ends with one.
      job.scratch.assign(tree.Path(parent));
      job.scratch.append(record.cFileName);
      if (job.scratch.back() != '/') job.scratch.push_back('/');
      node = tree.NewFolder(job.scratch, parent, data);
    } else {
      node = tree.NewEntry(record.cFileName, parent, data);
    }
    if (job.settings.FileType != 0)
      tree[node].typeName = record.IsDirectory() ? job.typeNames.ForFolder(tree)
                                                 : job.typeNames.ForFile(tree, record.cFileName);
    job.CountEntry();
    // Stream collection fails only when memory ran out, and then kNoNode is returned.
    if (job.settings.bStream == 1 && !CollectStreams(job, node)) return kNoNode;
    return node;
  } catch (const std::bad_alloc&) {
    return kNoNode;
  }
}

namespace {

// Asks the helper for the subfolders of folder after its first, which the walk enters next.
void RequestLaterSubfolders(const ScanJob& job, NodeRef folder, std::unique_ptr<FolderPrefetcher>& prefetcher) {
  const EntryTree& tree = job.tree;
  const NodeRef first = tree.Child(folder);
  // The first subfolder is listed straight away by the walk, so only its siblings go to the
  // helper; this needs a helper thread and at least two subfolders.
  if (!job.helperThread || first == kNoNode || tree.Sibling(first) == kNoNode) return;
  std::vector<std::pair<NodeRef, std::string>> later;
  for (NodeRef f = tree.Sibling(first); f != kNoNode; f = tree.Sibling(f)) later.emplace_back(f, tree.Path(f));
  // The prefetcher is made on first need and lives until EnumerateFolder returns.
  if (!prefetcher) prefetcher = std::make_unique<FolderPrefetcher>(job.state);
  prefetcher->Request(std::move(later));
}

}  // namespace

bool EnumerateFolder(ScanJob& job, NodeRef folder) {
  EntryTree& tree = job.tree;
  std::unique_ptr<FolderPrefetcher> prefetcher;  // started once a folder has two subfolders
  try {
    Listing listing = ListFolder(job, folder, nullptr);
    // True for a finished or stopped walk; false only when memory ran out.
    if (listing != Listing::kDone) return listing == Listing::kStopped;
    RequestLaterSubfolders(job, folder, prefetcher);
    // One entry per level: the next subfolder to enter there.
    std::vector<NodeRef> next{tree.Child(folder)};
    while (!next.empty()) {
      const NodeRef sub = next.back();
      if (sub == kNoNode) {
        next.pop_back();
        continue;
      }
      if (job.StopRequested()) return true;
      // The slot moves on to the sibling before the child level is pushed, so the walk resumes
      // there once sub's subtree is done.
      next.back() = tree.Sibling(sub);
      job.state.nFolderCount.fetch_add(1, std::memory_order_relaxed);
      // A null listing from Take makes RecordSource read the folder itself.
      listing = ListFolder(job, sub, prefetcher ? prefetcher->Take(sub) : nullptr);
      if (listing != Listing::kDone) return listing == Listing::kStopped;
      RequestLaterSubfolders(job, sub, prefetcher);
      next.push_back(tree.Child(sub));
    }
    return true;
  } catch (const std::bad_alloc&) {
    job.reader.Close();
    return false;
  }
}

NodeRef SortEntryChain(ScanJob& job, NodeRef first) {
  EntryTree& tree = job.tree;
  try {
    std::vector<SortItem> items;
    // Names are views into the tree's arena, whose chunks do not move while the items live.
    for (NodeRef e = first; e != kNoNode; e = tree[e].pNext) items.push_back({{}, {}, tree.Name(e), e});
    std::string storage;
    ConvertKeys(items, storage, job.settings.CodePage);
    for (SortItem& item : items) {
      // Entries sort on the two keys SplitNameKeys takes from the converted name.
      const NameKeys keys = SplitNameKeys(item.first);
      item.first = keys.first;
      item.second = keys.second;
    }
    SortItems(items, job.settings.CodePage);
    for (std::size_t i = 0; i < items.size(); ++i)
      tree[items[i].ref].pNext = i + 1 < items.size() ? items[i + 1].ref : kNoNode;
    return items.empty() ? kNoNode : items.front().ref;
  } catch (const std::bad_alloc&) {
    return kNoNode;
  }
}

NodeRef SortFolderList(ScanJob& job, NodeRef first) {
  EntryTree& tree = job.tree;
  try {
    std::vector<SortItem> items;
    for (NodeRef f = first; f != kNoNode; f = tree.Sibling(f))
      items.push_back({{}, {}, FolderName(tree.Path(f)), f});
    std::string storage;
    ConvertKeys(items, storage, job.settings.CodePage);
    SortItems(items, job.settings.CodePage);
    for (std::size_t i = 0; i < items.size(); ++i)
      tree.Folder(items[i].ref).pSibling = i + 1 < items.size() ? items[i + 1].ref : kNoNode;
    return items.empty() ? kNoNode : items.front().ref;
  } catch (const std::bad_alloc&) {
    return kNoNode;
  }
}

// Decides node's sibling list and every folder below it, bottom-up with an explicit stack, and
// returns 1 when any folder of that list is kept, else 0; prev is what precedes node, its parent
// or its previous sibling.
int PruneByFolderDate(ScanJob& job, NodeRef node, NodeRef prev) {
  EntryTree& tree = job.tree;
  // One frame per level: a sibling list decided from its last folder to its first, each
  // folder after the folders below it.
  struct Frame {
    std::vector<NodeRef> list;
    // The node before list[0]: the parent for a child list, the caller's prev at the top.
    NodeRef prevOfFirst;
    std::size_t remaining;
    bool anyKept = false;
    bool childrenDone = false;
    bool childKept = false;
  };
  std::vector<Frame> frames;
  std::vector<NodeRef> top = SiblingsFrom(tree, node);
  frames.push_back({std::move(top), prev, 0});
  frames.back().remaining = frames.back().list.size();
  for (;;) {
    Frame& frame = frames.back();
    // A finished level tells the frame above that its current folder's children are decided and
    // whether any was kept.
    if (frame.remaining == 0) {
      const bool kept = frame.anyKept;
      frames.pop_back();
      if (frames.empty()) return kept ? 1 : 0;
      frames.back().childrenDone = true;
      frames.back().childKept = kept;
      continue;
    }
    const std::size_t index = frame.remaining - 1;
    const NodeRef current = frame.list[index];
    if (!frame.childrenDone) {
      const NodeRef child = tree.Child(current);
      // The current folder waits: its children get a frame, and it is met again with childrenDone
      // set.
      if (child != kNoNode) {
        std::vector<NodeRef> children = SiblingsFrom(tree, child);
        const std::size_t count = children.size();
        frames.push_back({std::move(children), current, count});
        continue;
      }
      frame.childKept = false;
    }
    // Deciding from last to first keeps list[index-1] still linked as prev, and node's pSibling
    // already skips removed later siblings.
    const NodeRef before = index == 0 ? frame.prevOfFirst : frame.list[index - 1];
    // DecideFolder comes first in the OR so it is never skipped.
    frame.anyKept = DecideFolder(job, current, before, frame.childKept) || frame.anyKept;
    frame.remaining = index;
    frame.childrenDone = false;
    frame.childKept = false;
  }
}

// Each folder comes before every folder below it, which the reverse passes need; siblings come out
// last first, so for a list A, B the folder B and its subtree precede A.
std::vector<NodeRef> FoldersInPreOrder(const EntryTree& tree, NodeRef first) {
  std::vector<NodeRef> order;
  std::vector<NodeRef> pending;
  for (NodeRef f = first; f != kNoNode; f = tree.Sibling(f)) pending.push_back(f);
  while (!pending.empty()) {
    const NodeRef f = pending.back();
    pending.pop_back();
    order.push_back(f);
    for (NodeRef c = tree.Child(f); c != kNoNode; c = tree.Sibling(c)) pending.push_back(c);
  }
  return order;
}

std::uint32_t CountFiles(EntryTree& tree, NodeRef folder) {
  const std::vector<NodeRef> order = FoldersInPreOrder(tree, folder);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    std::uint32_t count = 0;
    // Counts every chain entry, stream entries included, plus the stored counts of the direct
    // subfolders.
    for (NodeRef e = tree[*it].pNext; e != kNoNode; e = tree[e].pNext) ++count;
    for (NodeRef c = tree.Child(*it); c != kNoNode; c = tree.Sibling(c)) count += tree.Folder(c).nFiles;
    tree.Folder(*it).nFiles = count;
  }
  std::uint32_t total = 0;
  for (NodeRef f = folder; f != kNoNode; f = tree.Sibling(f)) total += tree.Folder(f).nFiles;
  return total;
}

// Only unlinks: the pools are append-only, so the nodes' memory stays until the tree goes.
void FreeEntryChain(EntryTree& tree, NodeRef first) {
  while (first != kNoNode) {
    const NodeRef next = tree[first].pNext;
    tree[first].pNext = kNoNode;
    first = next;
  }
}

void FreeFolderTree(EntryTree& tree, NodeRef folder) {
  std::vector<NodeRef> pending{folder};
  while (!pending.empty()) {
    const NodeRef f = pending.back();
    pending.pop_back();
    // Children are gathered before pChild is cleared below; their pSibling links stay intact for
    // this walk.
    for (NodeRef c = tree.Child(f); c != kNoNode; c = tree.Sibling(c)) pending.push_back(c);
    FreeEntryChain(tree, tree[f].pNext);
    tree[f].pNext = kNoNode;
    tree.Folder(f).pChild = kNoNode;
  }
}

}  // namespace veskaro::scan
