#include "platform/file_status.h"

#include <sys/stat.h>

namespace veskaro::platform {

bool HasFileAttributes(const std::string& path) {
  struct stat st;
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace veskaro::platform
