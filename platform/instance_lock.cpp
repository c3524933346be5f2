/*
 * Builds a lock file path for each executable and holds an exclusive flock on it for the rest of
 * the process. InstanceLockPath is pure. HoldInstanceLock reads XDG_RUNTIME_DIR and passes it in.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace veskaro::platform {
namespace {

constexpr std::size_t kMaxNameLength = 255;

std::string EscapedName(const std::string& path) {
  std::string name = "veskaro-";
  for (char c : path) {
    // Escaping "%" as well keeps the mapping one-to-one: "/opt/a%b" becomes
    // "veskaro-%2Fopt%2Fa%25b.lock".
    if (c == '%') {
      name += "%25";
    } else if (c == '/') {
      name += "%2F";
    } else {
      name += c;
    }
  }
  return name + ".lock";
}

std::string HashedName(const std::string& path) {
  // 64-bit FNV-1a over the path bytes, printed as 16 hex digits, so the hashed name has a fixed
  // short length.
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("veskaro-") + text + ".lock";
}

}  // namespace

std::string InstanceLockPath(const std::string& executablePath, const std::string& runtimeFolder) {
  std::string folder = runtimeFolder.empty() ? std::string("/tmp") : runtimeFolder;
  if (folder.back() != '/') folder += '/';
  std::string name = EscapedName(executablePath);
  // Checked after escaping, which turns each "%" or "/" into three characters.
  if (name.size() > kMaxNameLength) name = HashedName(executablePath);
  return folder + name;
}

bool HoldInstanceLock(const std::string& executablePath) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string path = InstanceLockPath(executablePath, runtime ? runtime : "");
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // LOCK_NB makes the call fail at once when another process holds the lock, instead of waiting.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  return true;  // fd stays open on purpose: the lock ends with the process
}

}  // namespace veskaro::platform
