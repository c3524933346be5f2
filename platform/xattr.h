#pragma once
// Extended attributes of the "user." namespace: the alternate data streams of this platform.
#include <cstdint>
#include <string>
#include <vector>

namespace veskaro::platform {

struct UserAttribute {
  std::string name;         // without the "user." prefix
  std::uint64_t size = 0;  // length of the value
};

// The user attributes of path (links not followed), in the order the file system lists them.
// A file system without extended attributes gives none. False when they cannot be read
// (the path vanished, no permission, ...); out is then empty.
bool ListUserAttributes(const std::string& path, std::vector<UserAttribute>& out);

}  // namespace veskaro::platform
