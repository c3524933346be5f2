/*
 * Uses statvfs's fragment size, else its block size when that is 0; 0 when statvfs fails.
 */
#include "platform/volume.h"

#include <sys/statvfs.h>

namespace veskaro::platform {

std::uint64_t VolumeClusterSize(const std::string& path) {
  struct statvfs info;
  if (::statvfs(path.c_str(), &info) != 0) return 0;
  if (info.f_frsize != 0) return info.f_frsize;
  return info.f_bsize;
}

}  // namespace veskaro::platform
