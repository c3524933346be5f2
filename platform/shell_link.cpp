/*
 * Reads a shell link file's target path and arguments. ReadShellLink first loads the whole file,
 * at most 4 MiB, and PartsFitTheFile checks that every declared part size stays inside it. Only
 * then does liblnk open the path through LinkFile, which owns the liblnk handle and frees each
 * error object right after the call that set it. The environment-variable location wins over the
 * local path as target.
 */
#include "platform/shell_link.h"

#include <fcntl.h>
#include <liblnk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace veskaro::platform {
namespace {

// Every string getter of liblnk has this shape.
using StringSizeGetter = int (*)(liblnk_file_t*, size_t*, liblnk_error_t**);
using StringGetter = int (*)(liblnk_file_t*, uint8_t*, size_t, liblnk_error_t**);

// Outcome of one string fetch: the getter reported the string missing, returned it, or failed.
enum class Fetch { kAbsent, kPresent, kError };

// Upper bound for one string of a link; liblnk's own limits are lower still.
constexpr size_t kMaxLinkString = 1u << 20;

// Owns one liblnk handle for its lifetime; a failed initialization leaves file_ null, and Open
// then always returns false.
class LinkFile {
 public:
  LinkFile() {
    if (liblnk_file_initialize(&file_, &error_) != 1) file_ = nullptr;
    ClearError();
  }
  ~LinkFile() {
    if (file_) {
      if (open_) liblnk_file_close(file_, nullptr);
      liblnk_file_free(&file_, nullptr);
    }
    ClearError();
  }
  LinkFile(const LinkFile&) = delete;
  LinkFile& operator=(const LinkFile&) = delete;

  bool Open(const std::string& path) {
    if (!file_) return false;
    if (liblnk_file_set_ascii_codepage(file_, LIBLNK_CODEPAGE_WINDOWS_932, &error_) != 1) {
      ClearError();
      return false;
    }
    open_ = liblnk_file_open(file_, path.c_str(), LIBLNK_OPEN_READ, &error_) == 1;
    ClearError();
    return open_;
  }

  Fetch String(StringSizeGetter getSize, StringGetter get, std::string& out) {
    out.clear();
    size_t size = 0;
    const int rc = getSize(file_, &size, &error_);
    ClearError();
    if (rc == 0) return Fetch::kAbsent;
    // The getters return 0 when the string is absent and 1 on success; any other code, or a size
    // above kMaxLinkString, is an error.
    if (rc != 1 || size > kMaxLinkString) return Fetch::kError;
    if (size <= 1) return Fetch::kPresent;  // just the terminating NUL
    std::vector<uint8_t> buffer(size);
    const int got = get(file_, buffer.data(), buffer.size(), &error_);
    ClearError();
    if (got == 0) return Fetch::kAbsent;
    if (got != 1) return Fetch::kError;
    size_t length = 0;
    while (length < buffer.size() && buffer[length] != 0) ++length;
    out.assign(reinterpret_cast<const char*>(buffer.data()), length);
    return Fetch::kPresent;
  }

 private:
  void ClearError() {
    if (error_) liblnk_error_free(&error_);
    error_ = nullptr;
  }

  liblnk_file_t* file_ = nullptr;
  liblnk_error_t* error_ = nullptr;
  bool open_ = false;
};

// Larger files are no shortcuts: real ones hold a few kilobytes.
constexpr std::uint64_t kMaxLinkFileBytes = 4u << 20;
constexpr std::size_t kHeaderSize = 0x4C;
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

std::uint32_t Le(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  // Little-endian value of 1 to 4 bytes starting at at; callers check the range first. Bytes 4C 00
  // 00 00 give 0x4C.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Reads a file of at most kMaxLinkFileBytes; false for anything else.
bool ReadSmallFile(const std::string& path, std::string& bytes) {
  // O_NONBLOCK keeps the open from waiting on a FIFO or device; fstat on the same descriptor then
  // rejects anything not regular or too large.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= kMaxLinkFileBytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // A read that ends early keeps the shorter content and still returns true; the later checks
    // see only what was read.
    bytes.resize(done);
  }
  ::close(fd);
  return ok;
}

// Every size the file declares for its parts must lie within the file: liblnk allocates what
// a part declares before it reads it, so a few damaged bytes could ask it for gigabytes.
bool PartsFitTheFile(std::string_view b) {
  // The header must declare its own size 0x4C and carry the expected class identifier at offset 4;
  // the link flags sit at 0x14.
  if (b.size() < kHeaderSize || Le(b, 0, 4) != kHeaderSize || std::memcmp(b.data() + 4, kLinkClsid, 16) != 0)
    return false;
  const std::uint32_t flags = Le(b, 0x14, 4);
  std::size_t at = kHeaderSize;
  if (flags & 0x01) {  // HasLinkTargetIDList
    if (at + 2 > b.size()) return false;
    at += 2 + Le(b, at, 2);
    if (at > b.size()) return false;
  }
  if ((flags & 0x02) && !(flags & 0x100)) {  // HasLinkInfo, not ForceNoLinkInfo
    if (at + 4 > b.size()) return false;
    const std::uint32_t size = Le(b, at, 4);
    // The link-info size counts its own 4 bytes, so a size below 4 is malformed; b.size() - at
    // cannot underflow because at never exceeds the size here.
    if (size < 4 || size > b.size() - at) return false;
    at += size;
  }
  const std::size_t unit = (flags & 0x80) ? 2 : 1;  // IsUnicode
  for (std::uint32_t bit : {0x04u, 0x08u, 0x10u, 0x20u, 0x40u}) {  // the five strings
    if (!(flags & bit)) continue;
    if (at + 2 > b.size()) return false;
    // Each string starts with a 2-byte character count; with IsUnicode a count of 5 spans 2 + 10
    // bytes.
    at += 2 + unit * Le(b, at, 2);
    if (at > b.size()) return false;
  }
  // Extra data blocks up to the terminal block (size below 4).
  while (at + 4 <= b.size()) {
    const std::uint32_t size = Le(b, at, 4);
    if (size < 4) break;
    if (size > b.size() - at) return false;
    at += size;
  }
  return true;
}

}  // namespace

ShellLinkStatus ReadShellLink(const std::string& path, ShellLinkData& out) {
  // out is reset first, so the kNotALink returns leave it empty.
  out = ShellLinkData{};
  std::string bytes;
  if (!ReadSmallFile(path, bytes) || !PartsFitTheFile(bytes)) return ShellLinkStatus::kNotALink;
  LinkFile link;
  if (!link.Open(path)) return ShellLinkStatus::kNotALink;

  std::string environmentTarget;
  const Fetch env = link.String(liblnk_file_get_utf8_environment_variables_location_size,
                                liblnk_file_get_utf8_environment_variables_location, environmentTarget);
  std::string localPath;
  const Fetch local =
      link.String(liblnk_file_get_utf8_local_path_size, liblnk_file_get_utf8_local_path, localPath);
  const Fetch args = link.String(liblnk_file_get_utf8_command_line_arguments_size,
                                 liblnk_file_get_utf8_command_line_arguments, out.arguments);
  // A missing string is no error and leaves its text empty; any failed fetch makes the whole link
  // unresolvable.
  if (env == Fetch::kError || local == Fetch::kError || args == Fetch::kError)
    return ShellLinkStatus::kUnresolvable;

  if (!environmentTarget.empty())
    out.targetPath = std::move(environmentTarget);
  else
    out.targetPath = std::move(localPath);
  // kNoPath still returns any arguments that were read.
  if (out.targetPath.empty()) return ShellLinkStatus::kNoPath;
  return ShellLinkStatus::kOk;
}

}  // namespace veskaro::platform
