#pragma once
// The scanned tree: one EntryNode per folder, file and stream entry.
//
// Nodes are compact: 44 bytes for a file-like entry plus its name, which lives once in the
// tree's text arena. A file or stream entry does not store its folder path (its sPath is its
// owner's); folder-only fields live in a FolderData record that only folders have. Links are
// 32-bit indices into the tree's pools, 0 meaning "none".
#include <cstdint>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/filetime.h"

namespace veskaro::scan {

using NodeRef = std::uint32_t;
using FolderRef = std::uint32_t;
using TextRef = std::uint32_t;
inline constexpr NodeRef kNoNode = 0;
inline constexpr FolderRef kNoFolder = 0;

// Attribute bits of dwFileAttributes, as the Windows directory record has them.
inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

// Backup stream identifiers of stream entries.
inline constexpr std::uint8_t kStreamEaData = 2;
inline constexpr std::uint8_t kStreamAlternateData = 4;

// What a list line needs of a directory record.
struct FindData {
  platform::FileTime ftCreationTime = 0;
  platform::FileTime ftLastWriteTime = 0;
  std::uint64_t nFileSize = 0;  // nFileSizeHigh × 2^32 + nFileSizeLow
  std::uint8_t dwFileAttributes = 0;
};

// A 64-bit value kept as two 32-bit halves, so that a node needs only 4-byte alignment and
// packs into 44 bytes instead of 48.
class SplitU64 {
 public:
  constexpr SplitU64() = default;
  constexpr SplitU64(std::uint64_t value)  // NOLINT: converts like the plain integer it stands for
      : low_(static_cast<std::uint32_t>(value)), high_(static_cast<std::uint32_t>(value >> 32)) {}
  constexpr operator std::uint64_t() const { return (static_cast<std::uint64_t>(high_) << 32) | low_; }

 private:
  std::uint32_t low_ = 0;
  std::uint32_t high_ = 0;
};

struct EntryNode {
  SplitU64 ftCreationTime;   // FILETIME
  SplitU64 ftLastWriteTime;  // FILETIME
  SplitU64 nFileSize;        // nFileSizeHigh × 2^32 + nFileSizeLow
  TextRef name = 0;          // sName of a file or stream entry (NUL-terminated); 0: empty
  NodeRef pNext = kNoNode;   // folder: first entry of its chain; entry: the following one
  NodeRef pParent = kNoNode;
  FolderRef folder = kNoFolder;  // set for folders (and the root) only
  std::uint16_t typeName = 0;  // index into the tree's type names; 0 is the empty text
  std::uint8_t dwFileAttributes = 0;
  std::uint8_t dwStreamId = 0;  // 0 for folders and files
};
static_assert(sizeof(EntryNode) == 44);

struct FolderData {
  TextRef path = 0;  // sPath, ending with the separator
  std::uint32_t pathLength = 0;
  NodeRef pChild = kNoNode;
  NodeRef pSibling = kNoNode;
  std::uint32_t nFolders = 0;
  std::uint32_t nFiles = 0;
  std::uint64_t nDiskSize = 0;
};

// Append-only pool with stable addresses; index 0 is reserved for "none". Chunks are taken
// uninitialised, so the pages of a chunk's unused tail are never touched and cost no memory.
template <typename T>
class Pool {
  static_assert(std::is_trivially_destructible_v<T>);

 public:
  static constexpr std::uint32_t kChunkBits = 14;
  static constexpr std::uint32_t kChunkSize = 1u << kChunkBits;

  std::uint32_t Add() {
    if (size_ % kChunkSize == 0) chunks_.push_back(std::make_unique_for_overwrite<Slot[]>(kChunkSize));
    new (&SlotAt(size_)) T{};
    return size_++;
  }
  T& operator[](std::uint32_t i) { return *std::launder(reinterpret_cast<T*>(&SlotAt(i))); }
  const T& operator[](std::uint32_t i) const {
    return *std::launder(reinterpret_cast<const T*>(&chunks_[i >> kChunkBits][i & (kChunkSize - 1)]));
  }
  std::uint32_t size() const { return size_; }
  std::size_t MemoryBytes() const { return chunks_.size() * kChunkSize * sizeof(T); }

 private:
  struct alignas(T) Slot {
    std::byte bytes[sizeof(T)];
  };
  Slot& SlotAt(std::uint32_t i) { return chunks_[i >> kChunkBits][i & (kChunkSize - 1)]; }

  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::uint32_t size_ = 0;
};

// Texts of the tree, stored once each with a NUL after them.
class TextArena {
 public:
  // Returns 0 and stores nothing for an empty text. Throws std::bad_alloc when full.
  TextRef Add(std::string_view text);
  std::string_view Get(TextRef ref, std::uint32_t length) const {
    if (ref == 0) return {};
    return {chunks_[ref >> kOffsetBits].get() + (ref & kOffsetMask), length};
  }
  const char* CString(TextRef ref) const {
    return ref == 0 ? "" : chunks_[ref >> kOffsetBits].get() + (ref & kOffsetMask);
  }
  std::size_t MemoryBytes() const { return memory_; }

 private:
  static constexpr std::uint32_t kOffsetBits = 20;
  static constexpr std::uint32_t kOffsetMask = (1u << kOffsetBits) - 1;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::uint32_t used_ = 0;      // bytes used in the last chunk
  std::uint32_t capacity_ = 0;  // size of the last chunk
  std::size_t memory_ = 0;
};

class EntryTree {
 public:
  EntryTree();
  EntryTree(const EntryTree&) = delete;
  EntryTree& operator=(const EntryTree&) = delete;

  // The root folder: sPath = searchFolder (ending with the separator), sName empty.
  NodeRef CreateRoot(std::string_view searchFolder);
  NodeRef root() const { return root_; }

  // A folder node below parent with the given full path (ending with the separator).
  NodeRef NewFolder(std::string_view path, NodeRef parent, const FindData& record);
  // A file or stream entry held by parent (for a stream entry, its owner).
  NodeRef NewEntry(std::string_view name, NodeRef parent, const FindData& record);

  EntryNode& operator[](NodeRef ref) { return nodes_[ref]; }
  const EntryNode& operator[](NodeRef ref) const { return nodes_[ref]; }
  FolderData& Folder(NodeRef ref) { return folders_[nodes_[ref].folder]; }
  const FolderData& Folder(NodeRef ref) const { return folders_[nodes_[ref].folder]; }

  // Has the folder structure (child list, counts); true for the root even without a record.
  bool IsFolderNode(NodeRef ref) const { return nodes_[ref].folder != kNoFolder; }
  // Written as a folder line: decided by the directory bit alone.
  bool HasDirectoryBit(NodeRef ref) const {
    return (nodes_[ref].dwFileAttributes & kAttrDirectory) != 0;
  }

  // sPath: a folder's own path; for a file or stream entry its owner's path.
  std::string_view Path(NodeRef ref) const;
  // sName: empty for folders.
  std::string_view Name(NodeRef ref) const {
    return texts_.CString(nodes_[ref].name);
  }
  void ClearName(NodeRef ref) { nodes_[ref].name = 0; }

  // sTypeName.
  std::string_view TypeName(NodeRef ref) const { return typeNames_[nodes_[ref].typeName]; }
  // Index of a type name text, adding it on first use; 0 for the empty text.
  std::uint16_t InternTypeName(std::string_view text);

  NodeRef Child(NodeRef ref) const { return IsFolderNode(ref) ? Folder(ref).pChild : kNoNode; }
  NodeRef Sibling(NodeRef ref) const { return IsFolderNode(ref) ? Folder(ref).pSibling : kNoNode; }

  // nDiskSize: a folder's stored sum; a file-like entry's size rounded up to whole clusters.
  std::uint64_t DiskSize(NodeRef ref) const;
  std::uint64_t clusterSize() const { return clusterSize_; }
  void setClusterSize(std::uint64_t size) { clusterSize_ = size == 0 ? 4096 : size; }

  std::uint32_t nodeCount() const { return nodes_.size() - 1; }
  std::size_t MemoryBytes() const;

 private:
  Pool<EntryNode> nodes_;
  Pool<FolderData> folders_;
  TextArena texts_;
  std::vector<std::string> typeNames_;
  NodeRef root_ = kNoNode;
  std::uint64_t clusterSize_ = 4096;
};

// Disk-occupied size of size bytes: whole clusters, 0 for an empty file.
inline std::uint64_t RoundToClusters(std::uint64_t size, std::uint64_t cluster) {
  if (size == 0) return 0;
  return (size / cluster + (size % cluster != 0)) * cluster;
}

}  // namespace veskaro::scan
