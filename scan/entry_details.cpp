/*
 * Derives entry details for the scan: type names come from GIO by extension, are cached for the
 * process and are interned per tree through TypeNameTable; stream entries are made from a path's
 * "user." attributes and spliced into the owner's chain; disk sizes are rounded per cluster and
 * summed bottom-up over folders in the order FoldersInPreOrder gives.
 */
#include "scan/entry_details.h"

#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/type_name.h"
#include "platform/volume.h"
#include "platform/xattr.h"
#include "scan/enumeration.h"

namespace veskaro::scan {
namespace {

// The extension that decides a type name: the text from the last "." of the name on.
std::string_view ExtensionOf(std::string_view name) {
  const auto dot = name.rfind('.');
  // "a.tar.gz" gives ".gz" and ".bashrc" all of itself; a name without a dot gives "", which is
  // then asked as plain "file".
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

// GIO is asked with a neutral stem, so that whole-name patterns (Makefile, CMakeLists.txt)
// cannot make two files of one extension differ.
std::string TypeNameForExtension(std::string_view extension) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::string> cache;
  std::string key(extension);
  {
    // The lock is not held while GIO is asked; when two threads miss on one extension both ask,
    // and emplace keeps the first stored text, which both then return.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }
  std::string text = platform::TypeNameForFileName("file" + key);
  std::lock_guard lock(mutex);
  return cache.emplace(std::move(key), std::move(text)).first->second;
}

const std::string& FolderTypeNameText() {
  static const std::string text = platform::FolderTypeName();
  return text;
}

}  // namespace

std::uint16_t TypeNameTable::ForFile(EntryTree& tree, std::string_view name) {
  const std::string_view extension = ExtensionOf(name);
  // Look up without building a string when the extension is known.
  thread_local std::string key;
  key.assign(extension);
  if (auto it = byExtension_.find(key); it != byExtension_.end()) return it->second;
  // byExtension_ holds the tree's own index, as that index only means something in this tree's
  // type-name list.
  const std::uint16_t index = tree.InternTypeName(TypeNameForExtension(extension));
  byExtension_.emplace(key, index);
  return index;
}

std::uint16_t TypeNameTable::ForFolder(EntryTree& tree) {
  // folder_ below 0 means the folder text is not interned in this tree yet.
  if (folder_ < 0) folder_ = tree.InternTypeName(FolderTypeNameText());
  return static_cast<std::uint16_t>(folder_);
}

std::string QueryTypeName(const std::string& path) {
  if (!path.empty() && path.back() == '/') return FolderTypeNameText();
  const auto slash = path.rfind('/');
  // For "/d/notes.TXT" the name is "notes.TXT" and GIO is asked about "file.TXT".
  const std::string_view name = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  return TypeNameForExtension(ExtensionOf(name));
}

bool CollectStreams(ScanJob& job, NodeRef owner) {
  EntryTree& tree = job.tree;
  const bool ownerIsFile = !tree.IsFolderNode(owner);
  job.scratch.assign(tree.Path(owner));
  // A folder's own path, ending with "/", already names it; a file's name must be appended.
  if (ownerIsFile) job.scratch.append(tree.Name(owner));
  std::vector<platform::UserAttribute> attributes;
  try {
    // Unreadable attributes, or none, leave the owner as it is and still count as success.
    if (!platform::ListUserAttributes(job.scratch, attributes) || attributes.empty()) return true;
    // New entries go behind owner, before what followed it.
    const NodeRef after = tree[owner].pNext;
    // For a folder owner pNext is the head of its chain, so its stream entries start that chain,
    // and their names begin with ":" since a folder's name is empty.
    NodeRef tail = owner;
    std::string name;
    for (const auto& attribute : attributes) {
      name.assign(tree.Name(owner));
      name += ':';
      name += attribute.name;
      FindData record;
      if (job.settings.FileSize == 1) record.nFileSize = attribute.size;
      const NodeRef entry = tree.NewEntry(name, owner, record);
      tree[entry].dwStreamId = kStreamAlternateData;
      tree[entry].pNext = after;
      tree[tail].pNext = entry;
      tail = entry;
      if (ownerIsFile) job.CountEntry();
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::uint64_t GetClusterSize(const std::string& path) {
  const std::uint64_t size = platform::VolumeClusterSize(path);
  return size == 0 ? 4096 : size;
}

std::uint64_t SumDiskSizes(EntryTree& tree, NodeRef first, std::uint64_t clusterSize) {
  // Set first, since DiskSize rounds each entry with it.
  tree.setClusterSize(clusterSize);
  const std::vector<NodeRef> order = FoldersInPreOrder(tree, first);
  // Reverse pre-order visits every folder after all folders below it.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    std::uint64_t sum = 0;
    // A folder's sum is each chain entry's size rounded to clusters plus the stored sums of its
    // direct subfolders; with 4096-byte clusters, files of 1 and 5000 bytes add 4096 + 8192 =
    // 12288.
    for (NodeRef e = tree[*it].pNext; e != kNoNode; e = tree[e].pNext) sum += tree.DiskSize(e);
    for (NodeRef c = tree.Child(*it); c != kNoNode; c = tree.Sibling(c)) sum += tree.Folder(c).nDiskSize;
    tree.Folder(*it).nDiskSize = sum;
  }
  std::uint64_t total = 0;
  for (NodeRef f = first; f != kNoNode; f = tree.Sibling(f)) total += tree.Folder(f).nDiskSize;
  return total;
}

}  // namespace veskaro::scan
