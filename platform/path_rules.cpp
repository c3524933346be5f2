/*
 * Splits and joins paths at kSeparator, returning string_views into the caller's text. It also
 * reads the executable's own path from /proc/self/exe.
 */
#include "platform/path_rules.h"

#include <unistd.h>

#include <vector>

namespace veskaro::platform {

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // A result that fills the buffer may be truncated, so the buffer doubles until readlink
    // returns less.
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::string ExecutableFolder() { return std::string(FolderPart(ExecutablePath())); }

std::string_view FolderPart(std::string_view path) {
  auto pos = path.rfind(kSeparator);
  return pos == std::string_view::npos ? std::string_view{} : path.substr(0, pos + 1);
}

std::string_view FileNamePart(std::string_view path) {
  auto pos = path.rfind(kSeparator);
  return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

std::string WithTrailingSeparator(std::string_view path) {
  std::string result(path);
  if (result.empty() || result.back() != kSeparator) result += kSeparator;
  return result;
}

std::string_view WithoutTrailingSeparator(std::string_view path) {
  // Requiring more than the root prefix keeps "/" intact, while "/a/" becomes "/a".
  if (path.size() > kRootPrefixLength && path.back() == kSeparator) path.remove_suffix(1);
  return path;
}

std::string_view RootPrefix(std::string_view path) {
  return path.substr(0, std::min(path.size(), kRootPrefixLength));
}

std::string_view StemOf(std::string_view fileName) {
  // A leading dot counts as the extension: ".rc" gives "", and "a.b.c" gives "a.b".
  auto pos = fileName.rfind('.');
  return pos == std::string_view::npos ? fileName : fileName.substr(0, pos);
}

}  // namespace veskaro::platform
