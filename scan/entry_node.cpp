/*
 * Stores the scanned tree: nodes and folder records live in chunked pools addressed by 32-bit
 * indices, names and paths in a text arena addressed by packed references, and a folder is an
 * ordinary node that also owns a FolderData record.
 */
#include "scan/entry_node.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace veskaro::scan {

// A TextRef packs the chunk index above kOffsetBits and the byte offset below; a first 9-byte text
// lands at offset 1 of chunk 0 as ref 1, the next one at ref 11, and the first text of chunk 1 is
// ref 1048576.
TextRef TextArena::Add(std::string_view text) {
  if (text.empty()) return 0;
  const std::uint32_t need = static_cast<std::uint32_t>(text.size()) + 1;
  // A text that does not fit with its NUL starts a new chunk; the old chunk's tail stays unused.
  if (chunks_.empty() || used_ + need > capacity_) {
    // Keeps the chunk index inside the bits above the offset.
    if (chunks_.size() >= (1u << (32 - kOffsetBits)) - 1) throw std::bad_alloc();
    capacity_ = std::max<std::uint32_t>(1u << kOffsetBits, need);
    if (capacity_ > (1u << kOffsetBits)) throw std::bad_alloc();  // one text over 1 MiB
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(capacity_));
    memory_ += capacity_;
    // Offset 0 of chunk 0 would read as "no text": skip it.
    used_ = chunks_.size() == 1 ? 1 : 0;
    if (used_ + need > capacity_) throw std::bad_alloc();
  }
  char* dest = chunks_.back().get() + used_;
  std::memcpy(dest, text.data(), text.size());
  dest[text.size()] = '\0';
  const TextRef ref = (static_cast<TextRef>(chunks_.size() - 1) << kOffsetBits) | used_;
  used_ += need;
  return ref;
}

EntryTree::EntryTree() {
  nodes_.Add();    // index 0: none
  folders_.Add();  // index 0: none
  // typeNames_[0] is the empty text, so a typeName of 0 reads as "".
  typeNames_.emplace_back();
}

NodeRef EntryTree::CreateRoot(std::string_view searchFolder) {
  root_ = NewFolder(searchFolder, kNoNode, FindData{});
  return root_;
}

NodeRef EntryTree::NewFolder(std::string_view path, NodeRef parent, const FindData& record) {
  const NodeRef ref = NewEntry({}, parent, record);
  const FolderRef folder = folders_.Add();
  FolderData& data = folders_[folder];
  data.path = texts_.Add(path);
  // The length is kept because Get needs one; Name reads the NUL-terminated text instead.
  data.pathLength = static_cast<std::uint32_t>(path.size());
  nodes_[ref].folder = folder;
  return ref;
}

NodeRef EntryTree::NewEntry(std::string_view name, NodeRef parent, const FindData& record) {
  const NodeRef ref = nodes_.Add();
  EntryNode& n = nodes_[ref];
  n.ftCreationTime = record.ftCreationTime;
  n.ftLastWriteTime = record.ftLastWriteTime;
  n.nFileSize = record.nFileSize;
  n.dwFileAttributes = record.dwFileAttributes;
  n.name = texts_.Add(name);
  n.pParent = parent;
  return ref;
}

std::string_view EntryTree::Path(NodeRef ref) const {
  // A stream entry's owner may itself be a file: walk up to the folder that holds it.
  while (ref != kNoNode && !IsFolderNode(ref)) ref = nodes_[ref].pParent;
  if (ref == kNoNode) return {};
  const FolderData& data = Folder(ref);
  return texts_.Get(data.path, data.pathLength);
}

std::uint16_t EntryTree::InternTypeName(std::string_view text) {
  if (text.empty()) return 0;
  // A linear search; TypeNameTable caches the resulting index per extension.
  for (std::size_t i = 1; i < typeNames_.size(); ++i)
    if (typeNames_[i] == text) return static_cast<std::uint16_t>(i);
  // Once 65536 texts are held, each further one gets 0 and reads as empty.
  if (typeNames_.size() > 0xFFFF) return 0;
  typeNames_.emplace_back(text);
  return static_cast<std::uint16_t>(typeNames_.size() - 1);
}

std::uint64_t EntryTree::DiskSize(NodeRef ref) const {
  if (IsFolderNode(ref)) return Folder(ref).nDiskSize;
  return RoundToClusters(nodes_[ref].nFileSize, clusterSize_);
}

std::size_t EntryTree::MemoryBytes() const {
  std::size_t bytes = nodes_.MemoryBytes() + folders_.MemoryBytes() + texts_.MemoryBytes();
  // Counts whole pool chunks and arena chunks as allocated, plus each type name's object and
  // capacity.
  for (const auto& t : typeNames_) bytes += sizeof t + t.capacity();
  return bytes;
}

}  // namespace veskaro::scan
