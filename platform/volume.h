#pragma once
// Facts about the volume that holds a path.
#include <cstdint>
#include <string>

namespace veskaro::platform {

// Allocation unit of the volume holding path: statvfs f_frsize, else f_bsize; 0 when the
// volume cannot be asked.
std::uint64_t VolumeClusterSize(const std::string& path);

}  // namespace veskaro::platform
