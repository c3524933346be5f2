/*
 * Lists a folder's entries through the raw getdents64 call and describes each with statx as a
 * DirRecord with Windows-style attributes, file times and size. A DirReader is used as Open, then
 * Next until it returns false, then Close; ReadOwnRecord describes a single path. Long paths are
 * opened in pieces, each relative to the last.
 */
#include "platform/dir_enum.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veskaro::platform {
namespace {

// The layout getdents64 writes.
struct LinuxDirent64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  // The name runs past this one-byte array up to the record's d_reclen; records are read in place
  // from the buffer.
  char d_name[1];
};

constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;

FileTime ToFileTime(const struct statx_timestamp& ts) { return FileTimeFromUnix(ts.tv_sec, ts.tv_nsec); }

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void FillRecord(const struct statx& st, std::string_view name, DirRecord& record) {
  const unsigned type = st.stx_mode & S_IFMT;
  std::uint32_t attributes = 0;
  // Regular files get the archive bit, symbolic links no type bit, and devices, pipes and sockets
  // the system bit.
  if (type == S_IFDIR)
    attributes |= kFileAttrDirectory;
  else if (type == S_IFREG)
    attributes |= kFileAttrArchive;
  else if (type != S_IFLNK)
    attributes |= kFileAttrSystem;
  if (!name.empty() && name.front() == '.') attributes |= kFileAttrHidden;
  // Read-only follows the owner's write bit only.
  if ((st.stx_mode & S_IWUSR) == 0) attributes |= kFileAttrReadOnly;
  record.dwFileAttributes = attributes;
  // Birth time is not reported by every file system; without it the creation time is 0.
  record.ftCreationTime = (st.stx_mask & STATX_BTIME) ? ToFileTime(st.stx_btime) : 0;
  record.ftLastAccessTime = ToFileTime(st.stx_atime);
  record.ftLastWriteTime = ToFileTime(st.stx_mtime);
  record.nFileSize = type == S_IFDIR ? 0 : st.stx_size;
  record.cFileName = name;
}

// Opens a folder by a path of any length: a path beyond the kernel's limit is opened piece by
// piece, each piece relative to the previous one.
int OpenFolder(const std::string& path) {
  constexpr std::size_t kPiece = 3072;
  if (path.size() < kPiece) return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int base = AT_FDCWD;
  std::size_t pos = 0;
  while (path.size() - pos >= kPiece) {
    // Cuts at the last slash within the next kPiece bytes. Example: a 5000-byte path with slashes
    // at 2000 and 4500 opens bytes 0-2000 first, then the remaining 2999 bytes relative to it.
    const std::size_t cut = path.rfind('/', pos + kPiece - 1);
    if (cut == std::string::npos || cut < pos) break;  // one name longer than a piece
    const std::string piece = path.substr(pos, cut - pos + 1);
    const int fd = ::openat(base, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (base != AT_FDCWD) ::close(base);
    if (fd < 0) return -1;
    base = fd;
    pos = cut + 1;
  }
  // When the pieces used up the whole path, the last piece's folder itself is opened as ".".
  const int fd = ::openat(base, pos < path.size() ? path.c_str() + pos : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base != AT_FDCWD) ::close(base);
  return fd;
}

}  // namespace

bool DirReader::Open(const std::string& folder) {
  // Releases any folder still open; the reset position keeps a stale buffer from being read.
  Close();
  fd_ = OpenFolder(folder);
  pos_ = end_ = 0;
  return fd_ >= 0;
}

bool DirReader::Next(DirRecord& record) {
  if (fd_ < 0) return false;
  for (;;) {
    if (pos_ >= end_) {
      const long n = ::syscall(SYS_getdents64, fd_, buffer_, sizeof buffer_);
      // Zero marks the end of the folder; a negative result also ends the listing.
      if (n <= 0) return false;
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer_ + pos_);
    // Advances before the checks, so a skipped entry is never read twice.
    pos_ += entry->d_reclen;
    const char* name = entry->d_name;
    if (IsDotOrDotDot(name)) continue;
    struct statx st;
    // Links are described, not followed; an entry statx cannot read is skipped rather than ending
    // the listing.
    if (::statx(fd_, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &st) != 0) continue;
    FillRecord(st, name, record);
    return true;
  }
}

void DirReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pos_ = end_ = 0;
}

bool ReadOwnRecord(const std::string& path, DirRecord& record) {
  struct statx st;
  // Unlike Next, this follows a final symbolic link.
  if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, kStatxMask, &st) != 0) return false;
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const auto slash = trimmed.rfind('/');
  std::string_view name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  FillRecord(st, name, record);
  return true;
}

}  // namespace veskaro::platform
