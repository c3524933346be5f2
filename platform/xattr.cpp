/*
 * Lists the "user." extended attributes of a path without following links: ReadNameList fetches
 * the NUL-separated name list by probing its size and then reading it, and ListUserAttributes
 * walks that list, keeps the user names with the prefix cut off and probes each value's length.
 */
#include "platform/xattr.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace veskaro::platform {
namespace {

constexpr std::string_view kUserPrefix = "user.";

// The names of path's attributes, NUL-separated; retried while the list grows under us.
bool ReadNameList(const std::string& path, std::string& names) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t need = ::llistxattr(path.c_str(), nullptr, 0);
    // ENOTSUP means the file system has no extended attributes; that counts as success, with names
    // left as passed in (empty from ListUserAttributes).
    if (need < 0) return errno == ENOTSUP;
    if (need == 0) {
      names.clear();
      return true;
    }
    names.resize(static_cast<std::size_t>(need));
    const ssize_t got = ::llistxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return true;
    }
    // ERANGE means the list grew between the size probe and the read, so the probe is repeated;
    // after four tries the call fails.
    if (errno != ERANGE) return false;
  }
  return false;
}

}  // namespace

bool ListUserAttributes(const std::string& path, std::vector<UserAttribute>& out) {
  out.clear();
  std::string names;
  if (!ReadNameList(path, names)) return false;
  for (std::size_t pos = 0; pos < names.size();) {
    const char* name = names.c_str() + pos;
    const std::size_t length = std::strlen(name);
    // Steps past the name and its NUL to the next name.
    pos += length + 1;
    const std::string_view view(name, length);
    if (view.substr(0, kUserPrefix.size()) != kUserPrefix) continue;
    // A null buffer asks only for the length of the value.
    const ssize_t size = ::lgetxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      out.clear();
      return false;
    }
    out.push_back({std::string(view.substr(kUserPrefix.size())), static_cast<std::uint64_t>(size)});
  }
  return true;
}

}  // namespace veskaro::platform
