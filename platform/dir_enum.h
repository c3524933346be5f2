#pragma once
// Directory enumeration: the names of one folder with their directory records, as
// FindFirstFileA/FindNextFileA deliver them. One getdents64 stream plus one statx per name,
// relative to the open folder, links not followed.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/filetime.h"

namespace veskaro::platform {

// Attribute bits of a directory record.
inline constexpr std::uint32_t kFileAttrReadOnly = 0x01;
inline constexpr std::uint32_t kFileAttrHidden = 0x02;
inline constexpr std::uint32_t kFileAttrSystem = 0x04;
inline constexpr std::uint32_t kFileAttrDirectory = 0x10;
inline constexpr std::uint32_t kFileAttrArchive = 0x20;

// One directory record. name points into the reader's buffer and stays valid until the
// next call of Next or Close.
struct DirRecord {
  std::uint32_t dwFileAttributes = 0;
  FileTime ftCreationTime = 0;  // 0 when the file system reports no birth time
  FileTime ftLastAccessTime = 0;
  FileTime ftLastWriteTime = 0;
  std::uint64_t nFileSize = 0;  // 0 for folders
  std::string_view cFileName;

  bool IsDirectory() const { return (dwFileAttributes & kFileAttrDirectory) != 0; }
};

// Reads the names of one folder. Holds one open handle from Open to Close.
class DirReader {
 public:
  DirReader() = default;
  ~DirReader() { Close(); }
  DirReader(const DirReader&) = delete;
  DirReader& operator=(const DirReader&) = delete;

  // Starts the enumeration of folder (a path ending with "/" or not). False when the
  // folder cannot be listed.
  bool Open(const std::string& folder);
  // The next record; "." and ".." are skipped, and so is a name that vanished before its
  // record could be read. False at the end or on a read error.
  bool Next(DirRecord& record);
  void Close();

 private:
  int fd_ = -1;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  alignas(8) char buffer_[32768];
};

// The record of path itself, links followed (the search folder's own record). The name part
// decides the hidden bit; cFileName points into path. False when it cannot be read.
bool ReadOwnRecord(const std::string& path, DirRecord& record);

}  // namespace veskaro::platform
