/*
 * Lets tests build a scan tree node by node without touching the disk. Folder links a subfolder as
 * its parent's first child or as the last child's sibling. File and Stream append to a folder's
 * entry chain, which starts at the folder node's own pNext. Both keep call order, so tests add
 * nodes in the order they expect. Finish must run after the last addition; it fills every folder's
 * sizes and counts bottom-up.
 */
#pragma once
// Builds an EntryTree by hand, in list order: folders append to their parent's subfolder list,
// files and stream entries to a folder's chain. Finish() sets sizes and counts as the scan does.
#include <string>
#include <string_view>
#include <unordered_map>

#include "scan/entry_node.h"

namespace veskaro::test {

class TreeBuilder {
 public:
  // Only the two times and the attributes of rootRecord are copied; Finish fills the root's
  // totals.
  TreeBuilder(scan::EntryTree& tree, std::string_view rootPath, const scan::FindData& rootRecord) : tree_(tree) {
    root_ = tree.CreateRoot(rootPath);
    scan::EntryNode& n = tree[root_];
    n.ftCreationTime = rootRecord.ftCreationTime;
    n.ftLastWriteTime = rootRecord.ftLastWriteTime;
    n.dwFileAttributes = rootRecord.dwFileAttributes;
  }

  scan::NodeRef root() const { return root_; }

  scan::NodeRef Folder(scan::NodeRef parent, std::string_view name, const scan::FindData& record,
                       std::string_view type = {}) {
    // A folder's path is its parent's path plus name and a slash: parent "r/" and name "a" give
    // "r/a/".
    std::string path(tree_.Path(parent));
    path.append(name).append("/");
    const scan::NodeRef ref = tree_.NewFolder(path, parent, record);
    tree_[ref].typeName = tree_.InternTypeName(type);
    // The first call for a parent adds its map slot; while that slot holds kNoNode the folder
    // becomes the first child, and later folders hang after the remembered tail.
    scan::NodeRef& tail = lastChild_[parent];
    if (tail == scan::kNoNode)
      tree_.Folder(parent).pChild = ref;
    else
      tree_.Folder(tail).pSibling = ref;
    tail = ref;
    return ref;
  }

  scan::NodeRef File(scan::NodeRef folder, std::string_view name, const scan::FindData& record,
                     std::string_view type = {}) {
    const scan::NodeRef ref = tree_.NewEntry(name, folder, record);
    tree_[ref].typeName = tree_.InternTypeName(type);
    Append(folder, ref);
    return ref;
  }

  // A stream entry of owner (a file of folder, or folder itself), in folder's chain.
  scan::NodeRef Stream(scan::NodeRef folder, scan::NodeRef owner, std::string_view name, std::uint8_t id,
                       std::uint64_t size) {
    scan::FindData record;
    record.nFileSize = size;
    // The entry's parent is owner, though the entry is linked into folder's chain.
    const scan::NodeRef ref = tree_.NewEntry(name, owner, record);
    tree_[ref].dwStreamId = id;
    Append(folder, ref);
    return ref;
  }

  void Finish() { Sum(root_); }

 private:
  void Append(scan::NodeRef folder, scan::NodeRef ref) {
    scan::NodeRef& tail = lastEntry_[folder];
    if (tail == scan::kNoNode)
      tree_[folder].pNext = ref;
    else
      tree_[tail].pNext = ref;
    tail = ref;
  }

  // Recursion per level is fine for the small trees of the tests.
  void Sum(scan::NodeRef folder) {
    scan::FolderData totals;
    for (scan::NodeRef e = tree_[folder].pNext; e != scan::kNoNode; e = tree_[e].pNext) {
      totals.nDiskSize += tree_.DiskSize(e);
      // Every chain entry counts as a file, stream entries included.
      ++totals.nFiles;
    }
    for (scan::NodeRef c = tree_.Child(folder); c != scan::kNoNode; c = tree_.Sibling(c)) {
      Sum(c);
      const scan::FolderData& sub = tree_.Folder(c);
      totals.nDiskSize += sub.nDiskSize;
      totals.nFiles += sub.nFiles;
      // Each subfolder adds itself plus its own count: a folder whose one child has one child gets
      // nFolders 2.
      totals.nFolders += sub.nFolders + 1;
    }
    scan::FolderData& data = tree_.Folder(folder);
    data.nDiskSize = totals.nDiskSize;
    data.nFiles = totals.nFiles;
    data.nFolders = totals.nFolders;
  }

  scan::EntryTree& tree_;
  scan::NodeRef root_;
  std::unordered_map<scan::NodeRef, scan::NodeRef> lastChild_;
  std::unordered_map<scan::NodeRef, scan::NodeRef> lastEntry_;
};

inline scan::FindData Record(std::uint8_t attributes, std::uint64_t size = 0, platform::FileTime write = 0,
                             platform::FileTime creation = 0) {
  scan::FindData r;
  r.dwFileAttributes = attributes;
  r.nFileSize = size;
  r.ftLastWriteTime = write;
  r.ftCreationTime = creation;
  return r;
}

}  // namespace veskaro::test
