#pragma once
// Small file-system queries used across the engine.
#include <string>

namespace veskaro::platform {

// True when the file system reports attributes for path (a file, folder or link exists there);
// the GetFileAttributes check of the follow-up program.
bool HasFileAttributes(const std::string& path);
// True when path names an existing folder (links followed).
bool IsFolder(const std::string& path);

}  // namespace veskaro::platform
