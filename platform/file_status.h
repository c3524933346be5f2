#pragma once
// Small file-system queries used across the engine.
#include <string>

namespace veskaro::platform {

// True when the file system reports attributes for path (a file, folder or link exists there);
// the GetFileAttributes check of the follow-up program.
bool HasFileAttributes(const std::string& path);
// True when path names an existing folder (links followed).
bool IsFolder(const std::string& path);

// Opens path for reading and closes it again; false for a folder.
bool CanOpenForReading(const std::string& path);
// Creates path, or truncates it, and closes it again, leaving an empty file.
bool CreateEmptyFile(const std::string& path);
// Removes a file; false when it could not be removed.
bool RemoveFile(const std::string& path);

}  // namespace veskaro::platform
