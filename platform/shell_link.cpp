#include "platform/shell_link.h"

#include <liblnk.h>

#include <cstdint>
#include <vector>

namespace veskaro::platform {
namespace {

// Every string getter of liblnk has this shape.
using StringSizeGetter = int (*)(liblnk_file_t*, size_t*, liblnk_error_t**);
using StringGetter = int (*)(liblnk_file_t*, uint8_t*, size_t, liblnk_error_t**);

enum class Fetch { kAbsent, kPresent, kError };

// Upper bound for one string of a link; liblnk's own limits are lower still.
constexpr size_t kMaxLinkString = 1u << 20;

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

}  // namespace

ShellLinkStatus ReadShellLink(const std::string& path, ShellLinkData& out) {
  out = ShellLinkData{};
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
  if (env == Fetch::kError || local == Fetch::kError || args == Fetch::kError)
    return ShellLinkStatus::kUnresolvable;

  if (!environmentTarget.empty())
    out.targetPath = std::move(environmentTarget);
  else
    out.targetPath = std::move(localPath);
  if (out.targetPath.empty()) return ShellLinkStatus::kNoPath;
  return ShellLinkStatus::kOk;
}

}  // namespace veskaro::platform
