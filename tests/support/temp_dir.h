#pragma once
// A temporary folder removed with everything in it when the test ends.
#include <string>
#include <string_view>
#include <vector>

namespace veskaro::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path, ending with "/".
  const std::string& path() const { return path_; }
  // path() + relative.
  std::string operator/(std::string_view relative) const { return path_ + std::string(relative); }

 private:
  std::string path_;
};

// Writes bytes to a file, creating or truncating it; fails the test on error.
void WriteFile(const std::string& path, std::string_view bytes);
// Reads a whole file; "" when it cannot be read.
std::string ReadFile(const std::string& path);
// Names in a folder, without "." and "..".
std::vector<std::string> FolderEntries(const std::string& folder);
// Creates a folder (and its parents).
void MakeFolder(const std::string& path);

}  // namespace veskaro::test
