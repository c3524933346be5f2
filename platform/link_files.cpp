/*
 * Helpers for shortcut resolution. lstat and readlink inspect a link without following it, and
 * stat checks that its target exists. ExpandEnvironmentStrings substitutes %NAME% from the
 * environment. None of them keeps state.
 */
#include "platform/link_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace veskaro::platform {

LinkFileKind QueryLinkFileKind(const std::string& path, std::uint64_t* size) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return LinkFileKind::kMissing;
  if (S_ISLNK(st.st_mode)) return LinkFileKind::kSymbolicLink;
  if (!S_ISREG(st.st_mode)) return LinkFileKind::kOther;
  // size is written only for a regular file.
  if (size) *size = static_cast<std::uint64_t>(st.st_size);
  return LinkFileKind::kRegular;
}

std::optional<std::string> ReadSymbolicLink(const std::string& path) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    // readlink appends no NUL and truncates silently, so a result that fills the buffer is retried
    // with double the size, up to 1 MiB.
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    if (buffer.size() >= (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

bool TargetExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string ExpandEnvironmentStrings(std::string_view text, std::size_t maxBytes) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('%', i);
    if (open == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(open));
      break;
    }
    // Example with HOME=/h: "50% %HOME%" first tries the name " ", which is unset, so that "%" is
    // kept; expansion then goes on from the second "%", giving "50% /h". The empty name of "%%" is
    // never looked up.
    const std::string name(text.substr(open + 1, close - open - 1));
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value) {
      out.append(value);
      i = close + 1;
    } else {
      // Not a known name: keep the "%" and look for a name starting at the next one.
      out += '%';
      i = open + 1;
    }
    if (out.size() > maxBytes) return std::string(text);
  }
  if (out.size() > maxBytes) return std::string(text);
  return out;
}

}  // namespace veskaro::platform
